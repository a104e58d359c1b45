#!/usr/bin/env bash
# Runs one program inside a fresh Xvfb display with a small window manager, as a desktop has.
set -u
program=$1; shift
if ! command -v Xvfb >/dev/null; then echo "Xvfb is not installed"; exit 1; fi
xvfb=""
wm=""
wm_log=$(mktemp)  # what the window manager says, shown if it never comes up
trap 'kill $wm $xvfb 2>/dev/null; wait 2>/dev/null; rm -f "$wm_log"' EXIT
# Several suites (and other people's servers) may run at once: try random displays far from
# the low ones. A number is ours only once our own server holds its lock: two servers started
# at the same moment on one number would otherwise leave two suites on one display, one of
# them without its window manager.
display=""
for _ in $(seq 1 20); do
  n=$((200 + RANDOM % 600))
  if [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; then continue; fi
  Xvfb :$n -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 1 100); do
    kill -0 "$xvfb" 2>/dev/null || break
    if [ "$(tr -d ' \n' 2>/dev/null </tmp/.X$n-lock)" = "$xvfb" ] && DISPLAY=:$n xdpyinfo >/dev/null 2>&1; then
      display=$n
      break
    fi
    sleep 0.05
  done
  [ -n "$display" ] && break
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  xvfb=""
done
[ -n "$display" ] || { echo "no X display of our own could be started"; exit 1; }
export DISPLAY=:$display
# The window manager is ready once it names itself on the root window; a window mapped before
# that is taken over (reparented, focused) while the test already presses into it. Under the
# whole test set a fixed half second was seen not to be enough, and once, with two test sets
# at a time, openbox ended at once: it is started again, up to three times, and what it said
# is shown if it never comes up.
ready=""
for _ in 1 2 3; do
  openbox >>"$wm_log" 2>&1 &
  wm=$!
  for _ in $(seq 1 200); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then ready=1; break; fi
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$ready" ] && break
  kill "$wm" 2>/dev/null
  wait "$wm" 2>/dev/null
done
if [ -z "$ready" ]; then
  echo "the window manager did not start on :$display; it said:"
  cat "$wm_log"
  exit 1
fi
"$program" "$@"

#!/usr/bin/env bash
# Runs one program inside a fresh Xvfb display with a small window manager, as a desktop has.
set -u
program=$1; shift
if ! command -v Xvfb >/dev/null; then echo "Xvfb is not installed"; exit 1; fi
# Several suites (and other people's servers) may run at once: start the search at a random
# display far from the low ones, so that two starting together rarely pick the same one.
display=""
for _ in $(seq 1 20); do
  n=$((200 + RANDOM % 600))
  [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { display=$n; break; }
done
[ -n "$display" ] || { echo "no free X display number"; exit 1; }
Xvfb :$display -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $wm $xvfb 2>/dev/null; wait 2>/dev/null' EXIT
export DISPLAY=:$display
for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
openbox >/dev/null 2>&1 &
wm=$!
# The window manager is ready once it names itself on the root window; a window mapped before
# that is taken over (reparented, focused) while the test already presses into it. Under the
# whole test set a fixed half second was seen not to be enough.
for _ in $(seq 1 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.05
done
"$program" "$@"

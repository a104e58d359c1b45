#!/usr/bin/env bash
# Runs one program inside a fresh Xvfb display with a small window manager, as a desktop has.
set -u
program=$1; shift
if ! command -v Xvfb >/dev/null; then echo "Xvfb is not installed"; exit 1; fi
for n in $(seq 90 140); do
  [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { display=$n; break; }
done
Xvfb :$display -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $wm $xvfb 2>/dev/null; wait 2>/dev/null' EXIT
export DISPLAY=:$display
for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
openbox >/dev/null 2>&1 &
wm=$!
sleep 0.5
"$program" "$@"

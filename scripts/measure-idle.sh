#!/usr/bin/env bash
# Idle cost of the real game under Xvfb: CPU seconds per wall second while it waits at the
# main menu, at the options screen and in a match for a click. Usage (inside an X server,
# e.g. tests/xvfb_run.sh scripts/measure-idle.sh BINARY SECONDS).
set -euo pipefail
. "$(dirname "$0")/game-window.sh"
binary=$(realpath "$1"); seconds=${2:-30}
folder=$(mktemp -d); trap 'rm -rf "$folder"; kill $pid 2>/dev/null || true' EXIT
cp -r "$(dirname "$0")/../game/data" "$(dirname "$0")/../game/sprites" "$folder"/
printf '1,0,53,0,1\r\n' >"$folder/data/options.ini"
(cd "$folder" && exec "$binary") & pid=$!
wid=$(game_window $pid)
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' /proc/$pid/stat; }
measure() {
  local name=$1 before after
  sleep 1
  before=$(cpu); sleep "$seconds"; after=$(cpu)
  awk -v n="$name" -v b="$before" -v a="$after" -v t="$ticks" -v s="$seconds" \
    'BEGIN { printf "%-28s %.4f CPU s per wall s\n", n, (a - b) / t / s }'
}
click() { xdotool mousemove --window "$wid" "$1" "$2"; sleep 0.1; xdotool mousedown 1; sleep 0.08; xdotool mouseup 1; sleep 0.3; }
xdotool mousemove --window "$wid" 450 400
measure "main menu"
click 250 272; xdotool mousemove --window "$wid" 450 400
measure "options screen"
click 250 376; click 250 220; xdotool mousemove --window "$wid" 450 400
measure "match waiting for a click"
xdotool key Escape; sleep 0.5; xdotool key Escape
wait $pid

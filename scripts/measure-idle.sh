#!/usr/bin/env bash
# Idle cost of the real game under Xvfb: CPU seconds per wall second while it waits for the
# player on each screen that waits (main menu, options, gallery at rest, add form, credits, a
# match waiting for a click, the result screen), and the same for the floor, a program that
# opens the same window and blocks in SDL's event wait. Usage (inside an X server, e.g.
#   tests/xvfb_run.sh scripts/measure-idle.sh BINARY SECONDS [FLOOR_BINARY]).
set -euo pipefail
. "$(dirname "$0")/game-window.sh"
binary=$(realpath "$1"); seconds=${2:-30}; floor=${3:-}
folder=$(mktemp -d); pid=""
trap 'rm -rf "$folder"; [ -n "$pid" ] && kill $pid 2>/dev/null || true' EXIT
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' /proc/$pid/stat; }
measure() {
  local name=$1 before after
  sleep 1
  before=$(cpu); sleep "$seconds"; after=$(cpu)
  awk -v n="$name" -v b="$before" -v a="$after" -v t="$ticks" -v s="$seconds" \
    'BEGIN { printf "%-28s %.4f CPU s per wall s\n", n, (a - b) / t / s }'
}
# The same over a short screen, from the scheduler's nanosecond count of the process's CPU time.
measure_short() {
  local name=$1 secs=$2 before after
  before=$(awk '{print $1}' /proc/$pid/schedstat); sleep "$secs"; after=$(awk '{print $1}' /proc/$pid/schedstat)
  awk -v n="$name" -v b="$before" -v a="$after" -v s="$secs" \
    'BEGIN { printf "%-28s %.4f CPU s per wall s (%s s)\n", n, (a - b) / 1e9 / s, s }'
}
click() { xdotool mousemove --window "$wid" "$1" "$2"; sleep 0.1; xdotool mousedown 1; sleep 0.08; xdotool mouseup 1; sleep 0.3; }
rest() { xdotool mousemove --window "$wid" 600 450; }
key() { xdotool key --window "$wid" "$1"; sleep 0.4; }
# A fresh game folder holding the first $1 wrestlers of the shipped roster.
start() {
  rm -rf "$folder"/*
  cp -r "$(dirname "$0")/../game/data" "$(dirname "$0")/../game/sprites" "$folder"/
  head -n "$1" "$folder/data/kelta_boskan_card.dat" >"$folder/data/roster" && mv "$folder/data/roster" "$folder/data/kelta_boskan_card.dat"
  printf '1,0,%s,0,%s\r\n' "$1" "$2" >"$folder/data/options.ini"
  (cd "$folder" && exec "$binary") & pid=$!
  wid=$(game_window $pid)
  xdotool windowactivate --sync "$wid" >/dev/null 2>&1 || true
  sleep 0.5
}
finish() { wait $pid || true; pid=""; }

start 53 1
rest; measure "main menu"
click 250 272; rest; measure "options screen"
click 250 324; rest; sleep 1; measure "gallery at rest"
key Escape
click 250 350; rest; measure "add form"
key Escape
click 250 377; click 250 298; rest; measure "credits"
key Escape
click 250 220; rest; measure "match waiting for a click"
key Escape; key Escape
finish

# Two wrestlers, no pause after a turn: one round ends the match on the result screen.
start 2 0
click 250 220; click 200 234; rest; measure "result screen"
click 300 300; key Escape
finish

# One wrestler: "Not Enough Wrestlers!" for two seconds, measured over the middle of them.
start 1 1
xdotool mousemove --window "$wid" 250 220; sleep 0.1; xdotool mousedown 1; sleep 0.08; xdotool mouseup 1
sleep 0.2; measure_short "not enough wrestlers" 1.5
sleep 0.5

key Escape; finish

if [ -n "$floor" ]; then
  floor=$(realpath "$floor")
  "$floor" & pid=$!
  wid=$(game_window $pid)
  rest; measure "floor (SDL_WaitEvent)"
  kill $pid; finish
fi

#!/usr/bin/env bash
# Peak memory of the real game sitting at the main menu, with the shipped roster and with
# 1000 wrestlers, and of the floor, a program that opens the same window and does nothing else.
# Usage (inside an X server): scripts/measure-memory.sh BINARY [FLOOR_BINARY]
set -euo pipefail
. "$(dirname "$0")/game-window.sh"
binary=$(realpath "$1"); floor=${2:-}
# Peak and anonymous resident size of process $1 as "peak P MB, own (anonymous) A MB".
memory_of() {
  local peak anon
  peak=$(awk '/VmHWM/ {print $2}' /proc/$1/status)
  anon=$(awk '/RssAnon/ {print $2}' /proc/$1/status)
  printf 'peak %6.1f MB, own (anonymous) %6.1f MB' "$(echo "$peak / 1024" | bc -l)" "$(echo "$anon / 1024" | bc -l)"
}
for size in 53 1000; do
  folder=$(mktemp -d)
  cp -r "$(dirname "$0")/../game/data" "$(dirname "$0")/../game/sprites" "$folder"/
  if [ "$size" != 53 ]; then
    for i in $(seq 1 "$size"); do
      p=$(( (i - 1) % 53 + 1 ))
      printf '"w%02d.bmp","Wrestler %d",%d,120,80,250,"6'"'"'5",22\r\n' "$p" "$i" "$i"
    done >"$folder/data/kelta_boskan_card.dat"
    printf '1,0,%d,0,1\r\n' "$size" >"$folder/data/options.ini"
  fi
  (cd "$folder" && exec "$binary") & pid=$!
  game_window $pid >/dev/null
  sleep 3
  # Peak resident size counts the shared libraries (under Xvfb that is Mesa's software GL
  # with LLVM, about 60 MB); the anonymous part is the game's own memory.
  printf 'memory at the menu, %4d wrestlers: %s\n' "$size" "$(memory_of $pid)"
  kill $pid; wait $pid 2>/dev/null || true
  rm -rf "$folder"
done
if [ -n "$floor" ]; then
  "$(realpath "$floor")" & pid=$!
  game_window $pid >/dev/null
  sleep 3
  printf 'memory of the floor window: %s\n' "$(memory_of $pid)"
  kill $pid; wait $pid 2>/dev/null || true
fi

# Sourced by the measuring scripts. game_window PID prints the id of the game window that
# process PID opened, once it is visible. Tied to the process, so a window of an earlier run
# that the X server has not yet destroyed is never taken; a search that meets a window as it
# goes away (xdotool stops with BadWindow) is made again. Gives up after 20 seconds.
game_window() {
  local id
  for _ in $(seq 1 200); do
    # Under set -e with pipefail a search that finds nothing would end the caller.
    id=$(xdotool search --all --onlyvisible --pid "$1" --name '^KELTA BOSKAN$' 2>/dev/null | head -n1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "no game window came" >&2
  return 1
}

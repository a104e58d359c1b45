#!/usr/bin/env bash
# Starts a server for online matches on this machine: Debian's nats-server with the project's
# configuration (packaging/online/nats-server.conf) on 127.0.0.1, client port PORT, WebSocket
# port PORT + 1, JetStream in a scratch folder, and two match services sharing the matches.
# Prints the URLs to give the game and the page; Ctrl+C stops everything.
#
#   scripts/online-server.sh [PORT]        (default 4222)
#
# The players' password is KB_PLAYER_PASSWORD when set, else a new random one each start;
# the services' own password and their secret are always new and never printed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
port=${1:-4222}
case "$port" in
  ''|*[!0-9]*) echo "usage: scripts/online-server.sh [PORT]" >&2; exit 2 ;;
esac

scripts/install-deps.sh play
cmake -S . -B build-play -DCMAKE_BUILD_TYPE=Release -DKB_TESTS=OFF -DKB_ONLINE=ON >/dev/null
cmake --build build-play -j"$(nproc)" --target kelta-boskan-match

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kelta-boskan-server.XXXXXX")
# nats-server reads a variable's value as a number when it starts with a digit (and then
# refuses to start), so every password made here starts with letters.
random() { printf 'kb%s' "$(head -c 18 /dev/urandom | base64 | tr '+/' '-_')"; }
export KB_NATS_HOST=127.0.0.1
export KB_NATS_PORT=$port
export KB_WS_PORT=$((port + 1))
export KB_NATS_NAME=kelta-boskan
export KB_NATS_STORE=$scratch/jetstream
export KB_PLAYER_PASSWORD=${KB_PLAYER_PASSWORD:-$(random)}
export KB_BROWSER_PASSWORD=$(random)
export KB_MATCH_PASSWORD=$(random)
# What seals the matches in the store: the services' alone, shared by both.
match_secret=$(random)

pids=()
stop() {
  trap - INT TERM EXIT
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap stop INT TERM EXIT

nats-server -c "$root/packaging/online/nats-server.conf" >"$scratch/nats-server.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
  grep -q "Server is ready" "$scratch/nats-server.log" && break
  sleep 0.1
done
grep -q "Server is ready" "$scratch/nats-server.log" || { cat "$scratch/nats-server.log" >&2; exit 1; }

for n in 1 2; do
  KELTA_BOSKAN_MATCH_USER=match KELTA_BOSKAN_MATCH_PASSWORD=$KB_MATCH_PASSWORD KELTA_BOSKAN_MATCH_SECRET=$match_secret \
    build-play/kelta-boskan-match --server "nats://127.0.0.1:$port" --game-folder "$root/game" &
  pids+=($!)
done

echo
echo "Online matches are served on this machine. Point the game at it with"
echo "    KELTA_BOSKAN_SERVER=nats://player:$KB_PLAYER_PASSWORD@127.0.0.1:$port scripts/play.sh"
echo "Browsers get the WebSocket port (no password, a user of their own):"
echo "    ws://127.0.0.1:$((port + 1))"
echo "    e.g. scripts/web.sh, then http://127.0.0.1:8640/?server=ws://127.0.0.1:$((port + 1))"
echo "Ctrl+C stops the server and both match services."
wait

#!/usr/bin/env bash
# Measures online matches on this machine: a nats-server with the project's configuration, one
# or more match services sharing the matches, and simulated devices (bench/online_load.cpp)
# keeping every match alive from its join, all on 127.0.0.1. Prints one table line a step.
#
#   scripts/measure-online.sh [SECONDS]     (measured per step once all matches run, default 20)
#
# KB_MEASURE_PLAN lists the steps as SERVICES:MATCHES (default "1:1 1:2000 1:5000 1:10000
# 2:10000 4:10000"); the matches start at KB_MEASURE_RATE a second (default 200).
# KB_MEASURE_PROFILE=FILE records the first service of the last step with perf meanwhile.
# KB_JOBS sets the build's jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-20}
rate=${KB_MEASURE_RATE:-200}
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKB_TESTS=OFF -DKB_ONLINE=ON >/dev/null
cmake --build build-bench -j"${KB_JOBS:-$(nproc)}" --target kelta-boskan-match online_load >/dev/null

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kelta-boskan-measure.XXXXXX")
export KB_NATS_HOST=127.0.0.1 KB_NATS_PORT=${KB_MEASURE_PORT:-18950} KB_WS_PORT=$(( ${KB_MEASURE_PORT:-18950} + 1 ))
export KB_NATS_NAME=measure KB_NATS_STORE=$scratch/jetstream
export KB_PLAYER_PASSWORD=measure-player KB_BROWSER_PASSWORD=measure-browser KB_MATCH_PASSWORD=measure-match
pids=()
stop() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap stop EXIT

rss() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }

run_step() {  # services matches last -> one line of the table
  local services=$1 matches=$2 last=$3
  rm -rf "$scratch/jetstream"
  nats-server -c "$root/packaging/online/nats-server.conf" >"$scratch/nats.log" 2>&1 &
  local server=$!
  pids+=("$server")
  sleep 1
  local service_pids=()
  for n in $(seq "$services"); do
    KELTA_BOSKAN_MATCH_USER=match KELTA_BOSKAN_MATCH_PASSWORD=$KB_MATCH_PASSWORD \
      KELTA_BOSKAN_MATCH_SECRET=measure-services-secret \
      build-bench/kelta-boskan-match --server "nats://127.0.0.1:$KB_NATS_PORT" --rooms-per-second 100000 \
      >"$scratch/service$n.log" &
    service_pids+=($!)
    pids+=($!)
  done
  sleep 1
  local before=0 server_before
  for pid in "${service_pids[@]}"; do before=$((before + $(rss "$pid"))); done
  server_before=$(rss "$server")
  build-bench/online_load "nats://player:$KB_PLAYER_PASSWORD@127.0.0.1:$KB_NATS_PORT" "$matches" "$seconds" "$rate" \
    >"$scratch/load.txt" &
  local load=$!
  # The memory is read halfway through the measured time, once every match has started.
  for _ in $(seq 1 3000); do grep -q matches_started "$scratch/load.txt" && break; sleep 0.2; done
  if [ "$last" = 1 ] && [ -n "${KB_MEASURE_PROFILE:-}" ]; then
    perf record -F 499 -g -o "$KB_MEASURE_PROFILE" -p "${service_pids[0]}" -- sleep $((seconds / 2)) 2>/dev/null
  else
    sleep $((seconds / 2))
  fi
  local during=0 server_during cpu
  for pid in "${service_pids[@]}"; do during=$((during + $(rss "$pid"))); done
  server_during=$(rss "$server")
  cpu=$(ps -o %cpu= -p "${service_pids[0]}" | tr -d ' ')
  wait $load
  kill "${service_pids[@]}" "$server"; wait "${service_pids[@]}" "$server" 2>/dev/null || true
  # Ended and waited for: stop() must not kill their numbers again (another process's by then).
  pids=()
  get() { awk -v k="$1" '$1 == k {print $2}' "$scratch/load.txt"; }
  local replayed=0
  for n in $(seq "$services"); do
    replayed=$((replayed + $(awk '/  replayed:/ {print $2}' "$scratch/service$n.log")))
  done
  printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$services" "$matches" "$(get median_ms)" \
    "$(get p99_ms)" "$(get rounds)" "$(get unanswered)" "$replayed" "$((during - before))" \
    "$(awk -v g="$((during - before))" -v m="$matches" 'BEGIN { printf "%.1f", g / m }')" \
    "$((server_during - server_before))" "$cpu"
}

echo "| services | matches at once | median ms | 99th percentile ms | rounds measured | unanswered | replayed | services' memory KiB | KiB per match | nats-server memory KiB | first service CPU % |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
plan=(${KB_MEASURE_PLAN:-1:1 1:2000 1:5000 1:10000 2:10000 4:10000})
for i in "${!plan[@]}"; do
  step=${plan[$i]}
  run_step "${step%%:*}" "${step#*:}" $((i + 1 == ${#plan[@]} ? 1 : 0))
done

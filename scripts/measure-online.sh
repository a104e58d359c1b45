#!/usr/bin/env bash
# Measures online matches on this machine: a nats-server with the project's configuration and
# one match service on 127.0.0.1, and simulated devices (bench/online_load.cpp) playing more
# and more matches at once. Writes the "Online matches" section of docs/performance.md.
#
#   scripts/measure-online.sh [SECONDS]     (per step, default 20)
#
# KB_MEASURE_PLAN lists the steps: service threads, a colon, the counts of matches at once
# (default "1:1,200,400 16:1,200,1000,2000,3000,4000": one thread, as every match's write
# waited for the one before, then the default of the service).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-20}
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKB_TESTS=OFF -DKB_ONLINE=ON >/dev/null
cmake --build build-bench -j2 --target kelta-boskan-match online_load >/dev/null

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

run_step() {  # threads matches -> one line of the table
  local threads=$1 matches=$2
  rm -rf "$scratch/jetstream"
  timeout $((seconds * 4 + 120)) nats-server -c "$root/packaging/online/nats-server.conf" >"$scratch/nats.log" 2>&1 &
  local server=$!
  sleep 1
  KELTA_BOSKAN_MATCH_USER=match KELTA_BOSKAN_MATCH_PASSWORD=$KB_MATCH_PASSWORD \
    KELTA_BOSKAN_MATCH_SECRET=measure-services-secret \
    timeout $((seconds * 4 + 100)) build-bench/kelta-boskan-match --server "nats://127.0.0.1:$KB_NATS_PORT" \
    --threads "$threads" >"$scratch/service.log" &
  local service=$!
  sleep 1
  # $! is the timeout wrapper; the memory is its child's, the service's.
  local service_pid
  service_pid=$(pgrep -P "$service" | head -1)
  local rss_before
  rss_before=$(awk '/VmRSS/ {print $2}' "/proc/$service_pid/status")
  timeout $((seconds * 3 + 60)) build-bench/online_load "nats://player:$KB_PLAYER_PASSWORD@127.0.0.1:$KB_NATS_PORT" \
    "$matches" "$seconds" >"$scratch/load.txt" &
  local load=$!
  # The memory is read halfway through the measured time, once every match has started.
  for _ in $(seq 1 600); do grep -q matches_started "$scratch/load.txt" && break; sleep 0.2; done
  sleep $((seconds / 2))
  local rss_during
  rss_during=$(awk '/VmRSS/ {print $2}' "/proc/$service_pid/status")
  wait $load
  kill $service $server; wait $service $server 2>/dev/null || true
  get() { awk -v k="$1" '$1 == k {print $2}' "$scratch/load.txt"; }
  local grown=$((rss_during - rss_before))
  printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$threads" "$matches" "$(get median_ms)" "$(get p99_ms)" "$(get rounds)" \
    "$grown" "$(awk -v g="$grown" -v m="$matches" 'BEGIN { printf "%.1f", g / m }')" "$(get choice_bytes)" \
    "$(get view_bytes)"
}

{
  echo "## Online matches"
  echo
  echo "Measured by \`scripts/measure-online.sh $seconds\` on $(date -u +%Y-%m-%d), commit $(git rev-parse --short HEAD),"
  echo "$(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')): nats-server $(nats-server --version | awk '{print $2}'),"
  echo "one match service and the simulated devices on the same machine, all on 127.0.0.1. Every"
  echo "match chooses every 2 s and every device beats every 3 s. Latency: from a choice sent to the"
  echo "view with its outcome reaching the other device, which draws it in its next frame (10 ms)."
  echo "Memory: the service's resident memory during the run minus before it, in KiB, and that"
  echo "divided by the matches (each held in memory with its revision; the store is read only to"
  echo "take a match over)."
  echo
  echo "| service threads | matches at once | median ms | 99th percentile ms | rounds measured | service memory KiB | KiB per match | choice bytes | view bytes |"
  echo "|---|---|---|---|---|---|---|---|---|"
  for step in ${KB_MEASURE_PLAN:-1:1,200,400 16:1,200,1000,2000,3000,4000}; do
    for matches in $(tr , " " <<<"${step#*:}"); do run_step "${step%%:*}" "$matches"; done
  done
} >"$scratch/section.md"
cat "$scratch/section.md"

python3 - "$root/docs/performance.md" "$scratch/section.md" <<'PY'
import re, sys
page, section = sys.argv[1], open(sys.argv[2]).read()
text = open(page).read()
text = re.sub(r"\n## Online matches\n.*?(?=\n## |\Z)", "", text, flags=re.S).rstrip("\n")
open(page, "w").write(text + "\n\n" + section)
PY

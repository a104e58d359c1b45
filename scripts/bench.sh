#!/usr/bin/env bash
# Builds the benchmarks (Release), runs them with the idle-CPU and memory measurements of
# the real game under Xvfb, and writes docs/performance.md with every figure beside its limit
# (scripts/render_performance.py; the sections other scripts and people write stay as they
# are). Stops, saying which, at a measurement that fails; each one's errors are kept in
# build-bench/results/NAME.log. KB_JOBS sets the build's jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKB_TESTS=OFF -DKB_BENCH=ON >/dev/null
cmake --build build-bench -j"${KB_JOBS:-$(nproc)}"
out=build-bench/results; rm -rf "$out"; mkdir -p "$out"
# run NAME COMMAND...: the command's output into $out/NAME, its errors into $out/NAME.log.
run() {
  local name=$1; shift
  echo "bench: $name" >&2
  if ! "$@" >"$out/$name" 2>"$out/$name.log"; then
    echo "bench: $name failed:" >&2
    cat "$out/$name.log" >&2
    exit 1
  fi
}
run frames.json build-bench/bench/frames_bench --benchmark_min_time=0.5 --benchmark_format=json
run loading.json build-bench/bench/loading_bench --benchmark_min_time=0.3 --benchmark_format=json
run sdl.json tests/xvfb_run.sh build-bench/bench/sdl_compare_bench --benchmark_min_time=0.5 --benchmark_format=json
run latency.json tests/xvfb_run.sh build-bench/bench/sdl_latency_bench --benchmark_format=json
run idle.txt tests/xvfb_run.sh scripts/measure-idle.sh build-bench/kelta-boskan 30 build-bench/bench/idle_floor
run memory.txt tests/xvfb_run.sh scripts/measure-memory.sh build-bench/kelta-boskan build-bench/bench/idle_floor
run menu_memory.txt sh -c 'for size in 53 1000; do build-bench/bench/menu_memory "$size" || exit 1; done'
run performance.md python3 scripts/render_performance.py "$out" docs/performance.md
mv "$out/performance.md" docs/performance.md
cat docs/performance.md

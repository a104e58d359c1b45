#!/usr/bin/env bash
# Builds the benchmarks (Release), runs them with the idle-CPU and memory measurements of
# the real game under Xvfb, and writes docs/performance.md with every figure beside its limit.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKB_TESTS=OFF -DKB_BENCH=ON >/dev/null
cmake --build build-bench -j"$(nproc)"
out=build-bench/results; mkdir -p "$out"
build-bench/bench/frames_bench --benchmark_min_time=0.5 --benchmark_format=json >"$out/frames.json"
build-bench/bench/loading_bench --benchmark_min_time=0.3 --benchmark_format=json >"$out/loading.json"
# A player's own photo to its card picture; its figures are kept by hand in docs/performance.md.
build-bench/bench/picture_bench --benchmark_min_time=1 --benchmark_format=json >"$out/pictures.json"
tests/xvfb_run.sh build-bench/bench/sdl_compare_bench --benchmark_min_time=0.5 \
  --benchmark_format=json >"$out/sdl.json" 2>/dev/null
tests/xvfb_run.sh build-bench/bench/sdl_latency_bench --benchmark_format=json >"$out/latency.json" 2>/dev/null
tests/xvfb_run.sh scripts/measure-idle.sh build-bench/kelta-boskan 30 build-bench/bench/idle_floor >"$out/idle.txt" 2>/dev/null
tests/xvfb_run.sh scripts/measure-memory.sh build-bench/kelta-boskan >"$out/memory.txt" 2>/dev/null
for size in 53 1000; do build-bench/bench/menu_memory "$size"; done >"$out/menu_memory.txt"
python3 scripts/render_performance.py "$out" >"$out/performance.md"  # reads the web section of the old one
mv "$out/performance.md" docs/performance.md
cat docs/performance.md

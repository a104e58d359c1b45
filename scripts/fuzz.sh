#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs each for the given number of seconds (default 45), starting from the seed
# corpus. New inputs stay in build-fuzz/corpus-*; a crash fails the script and leaves its
# input in build-fuzz/.
#   scripts/fuzz.sh [SECONDS]               build, then run
#   scripts/fuzz.sh --build-only            only build (the test command builds alongside its own build)
#   scripts/fuzz.sh --run-only [SECONDS [TARGET...]]
#                                           only run what was built (all targets, or those
#                                           named: bmp items roster settings font png jpeg exif); the test
#                                           command runs each as a test of its own
set -euo pipefail
cd "$(dirname "$0")/.."
build=1 run=1
case "${1:-}" in
  --build-only) run=0; shift ;;
  --run-only) build=0; shift ;;
esac
seconds=${1:-45}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(bmp items roster settings font png jpeg exif)
if [ "$build" = 1 ]; then
  scripts/install-deps.sh fuzz
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  # Line tables only (-g1): a crash's stack still names file and line.
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DKB_FUZZ=ON -DKB_SANITIZE=ON -DKB_TESTS=OFF "${launcher[@]}" >/dev/null
  cmake --build build-fuzz -j"$(nproc)" --target bmp_fuzz items_fuzz roster_fuzz settings_fuzz font_fuzz png_fuzz jpeg_fuzz exif_fuzz
fi
[ "$run" = 1 ] || exit 0
run_target() {
  # Absolute paths: some targets change the working folder once they run.
  local target=$1 seconds=$2 corpus=$PWD/build-fuzz/corpus-$1 result
  mkdir -p "$corpus"
  cp -n fuzz/corpus/$target/* "$corpus"/ 2>/dev/null || true
  if (cd build-fuzz && ./fuzz/${target}_fuzz -max_total_time="$seconds" -rss_limit_mb=2048 \
        -max_len=65536 -print_final_stats=1 -artifact_prefix="$PWD/" "$corpus" >"$target.log" 2>&1); then
    result=ok
  else
    result=FAILED
  fi
  local execs cov
  execs=$(grep -E "stat::number_of_executed_units" "build-fuzz/$target.log" | awk '{print $2}')
  cov=$(grep -E "^#[0-9]+" "build-fuzz/$target.log" | tail -n1 | grep -oE "cov: [0-9]+ ft: [0-9]+" || true)
  printf '%-9s %-6s %10s executions  %s\n' "$target" "$result" "${execs:-?}" "$cov"
  [ "$result" = ok ] || { tail -n 30 "build-fuzz/$target.log"; return 1; }
}
export -f run_target
# As many targets at a time as there are cores.
printf '%s\n' "${targets[@]}" | xargs -P "$(nproc)" -I{} bash -c "run_target {} $seconds"

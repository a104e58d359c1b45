#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the game with sanitizers and warnings as errors,
# runs a short bounded fuzzing of every decoder (clang, libFuzzer), then every test:
# unit, screen, golden frames, soak, faults, the real window and the whole game under Xvfb.
# Arguments go to ctest (e.g. scripts/test.sh -R platform); KB_FUZZ_SECONDS sets the
# fuzzing time per target (default 30, 0 skips it).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKB_SANITIZE=ON -DKB_WERROR=ON -DKB_ONLINE=ON
cmake --build build-test -j"$(nproc)"
fuzz_seconds=${KB_FUZZ_SECONDS:-30}
if [ "$fuzz_seconds" != 0 ]; then
  scripts/fuzz.sh "$fuzz_seconds"
fi
ctest --test-dir build-test --output-on-failure --no-tests=error -j"$(nproc)" "$@"

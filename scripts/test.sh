#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the game with sanitizers and warnings as errors,
# runs a short bounded fuzzing of every decoder (clang, libFuzzer), then every test:
# unit, screen, golden frames, soak, faults, the real window and the whole game under Xvfb,
# the web page in Chromium and the Debian package. Arguments go to ctest (e.g.
# scripts/test.sh -R platform, or -LE slow for the quick set); KB_FUZZ_SECONDS sets the
# fuzzing time per target (default 30, 0 skips it). docs/TESTING.md says how long it takes.
set -euo pipefail
cd "$(dirname "$0")/.."
# What the builds need first; the rest (Xvfb, Chromium, Emscripten, the package tools) is
# installed while they build, and is there before the tests start.
scripts/install-deps.sh build
mkdir -p build-test
scripts/install-deps.sh test >build-test/install.log 2>&1 &
rest_install=$!
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# Line tables only (-g1): sanitizer reports still name file and line, and the build is
# smaller and quicker than with full debug information.
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DKB_SANITIZE=ON -DKB_WERROR=ON -DKB_ONLINE=ON "${launcher[@]}"
fuzz_seconds=${KB_FUZZ_SECONDS:-30}
# The fuzzing build (clang) goes along with the test build: each fills the other's waits
# (configuring, linking one program at a time).
fuzz_build=
if [ "$fuzz_seconds" != 0 ]; then
  mkdir -p build-fuzz
  scripts/fuzz.sh --build-only >build-fuzz/build.log 2>&1 &
  fuzz_build=$!
fi
cmake --build build-test -j"$(nproc)"
if [ -n "$fuzz_build" ]; then
  wait "$fuzz_build" || { cat build-fuzz/build.log; exit 1; }
  scripts/fuzz.sh --run-only "$fuzz_seconds"
fi
wait "$rest_install" || { cat build-test/install.log; exit 1; }
# The costliest tests start first (their COST in tests/CMakeLists.txt).
ctest --test-dir build-test --output-on-failure --no-tests=error -j"$(nproc)" "$@"

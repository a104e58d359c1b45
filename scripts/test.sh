#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the game with sanitizers and warnings as errors,
# builds every decoder's fuzz target (clang, libFuzzer), then runs every test: unit, screen,
# golden frames, soak, faults, a short bounded fuzzing of each decoder, the real window and
# the whole game under Xvfb, the web page in Chromium, online play and the Debian package.
# Arguments go to ctest (e.g. scripts/test.sh -R platform, or -LE slow for the quick set);
# KB_FUZZ_SECONDS sets the fuzzing time per target (default 30, 0 skips it).
# docs/TESTING.md says how long it takes.
set -euo pipefail
cd "$(dirname "$0")/.."
# What the builds need first. Then, while they run, clang (and with it the fuzz targets' build,
# which goes along with the test build) and the rest (Xvfb, Chromium, Emscripten, the package
# tools), one install after the other as apt wants; all is there before the tests start.
scripts/install-deps.sh build
mkdir -p build-test build-fuzz
rm -f build-fuzz/clang.installed
{
  scripts/install-deps.sh fuzz && touch build-fuzz/clang.installed
  scripts/install-deps.sh test
} >build-test/install.log 2>&1 &
rest_install=$!
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  # The test programs share one precompiled header, which ccache takes only with these.
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
fi
fuzz_seconds=${KB_FUZZ_SECONDS:-30}
# Line tables only (-g1): sanitizer reports still name file and line, and the build is
# smaller and quicker than with full debug information.
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DKB_SANITIZE=ON -DKB_WERROR=ON -DKB_ONLINE=ON -DKB_FUZZ_SECONDS="$fuzz_seconds" "${launcher[@]}"
fuzz_build=
if [ "$fuzz_seconds" != 0 ]; then
  {
    while [ ! -e build-fuzz/clang.installed ] && kill -0 "$rest_install" 2>/dev/null; do sleep 1; done
    [ -e build-fuzz/clang.installed ] || { echo "clang was not installed: build-test/install.log"; exit 1; }
    scripts/fuzz.sh --build-only
  } >build-fuzz/build.log 2>&1 &
  fuzz_build=$!
fi
cmake --build build-test -j"$(nproc)"
if [ -n "$fuzz_build" ]; then
  # The fuzzing itself runs as tests (*_fuzz_run), beside the suites that mostly wait.
  wait "$fuzz_build" || { cat build-fuzz/build.log; exit 1; }
fi
echo "test command: built after $SECONDS s"
wait "$rest_install" || { cat build-test/install.log; exit 1; }
echo "test command: packages installed after $SECONDS s"
# The costliest tests start first (their COST in tests/CMakeLists.txt). Many suites mostly
# wait (on a browser, a server, a window, a process they killed): one test more than there
# are cores keeps the cores busy.
ctest --test-dir build-test --output-on-failure --no-tests=error -j"$(( $(nproc) + 1 ))" "$@"

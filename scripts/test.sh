#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the game with sanitizers and warnings as errors,
# and runs every test (unit, screen, golden, real window under Xvfb, end to end, fuzz smoke).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKB_SANITIZE=ON -DKB_WERROR=ON
cmake --build build-test -j"$(nproc)"
ctest --test-dir build-test --output-on-failure -j"$(nproc)" "$@"

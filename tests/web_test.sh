#!/usr/bin/env bash
# Builds the web page into FOLDER and plays it in headless Chromium (tests/web_browser_test.py).
# Skips (status 77) only when Emscripten is missing and cannot be installed. BUILD, when
# given, is the CMake build whose match service and test player the online part plays with.
#   web_test.sh SOURCE FOLDER [BUILD]
set -u
source_dir=$1
out=$2
build=${3:-}
if ! "$source_dir/scripts/web.sh" --build-only "$out"; then
  if [ ! -x /usr/bin/emcc ]; then
    echo "SKIPPED: emscripten is not installed and could not be installed (scripts/install-deps.sh)"
    exit 77
  fi
  echo "the web build failed"
  exit 1
fi
online=()
[ -n "$build" ] && online=(--online-build "$build")
exec /usr/bin/python3 "$source_dir/tests/web_browser_test.py" "$out" "$source_dir" "${online[@]}"

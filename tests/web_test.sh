#!/usr/bin/env bash
# Builds the web page into FOLDER and plays it in headless Chromium (tests/web_browser_test.py).
#   tests/web_test.sh SOURCE FOLDER [--online-build BUILD]             build, then every part
#   tests/web_test.sh SOURCE FOLDER --build-only                      build only
#   tests/web_test.sh SOURCE FOLDER --part PART [--online-build BUILD] one part on the page built before
# ctest builds once and runs the parts as tests of their own, beside the other suites. BUILD
# is the CMake build whose match service and test player the online part plays with.
# Skips (status 77) only when Emscripten is missing and cannot be installed.
set -u
source_dir=$1
out=$2
mode=${3:-all}
part=""
online=()
case "$mode" in
  --online-build) online=(--online-build "$4"); mode=all ;;
  --part)
    part=$4
    [ "${5:-}" = --online-build ] && online=(--online-build "$6")
    ;;
esac
skip_without_emscripten() {
  if [ ! -x /usr/bin/emcc ]; then
    echo "SKIPPED: emscripten is not installed and could not be installed (scripts/install-deps.sh)"
    exit 77
  fi
}
if [ "$mode" != --part ]; then
  if ! "$source_dir/scripts/web.sh" --build-only "$out"; then
    skip_without_emscripten
    echo "the web build failed"
    exit 1
  fi
  [ "$mode" = --build-only ] && exit 0
  exec /usr/bin/python3 "$source_dir/tests/web_browser_test.py" "$out" "$source_dir" "${online[@]}"
fi
if [ ! -f "$out/index.html" ]; then
  skip_without_emscripten
  echo "the page was not built into $out (the web build failed)"
  exit 1
fi
exec /usr/bin/python3 "$source_dir/tests/web_browser_test.py" "$out" "$source_dir" --only "$part" "${online[@]}"

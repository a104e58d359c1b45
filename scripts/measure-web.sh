#!/usr/bin/env bash
# Figures of the web page: download size (raw and as scripts/web.sh's server sends it), load
# to the first menu frame (first visit and reload, unthrottled and on a slow line, desktop and
# phone viewport) and idle CPU in headless Chromium. Prints a section of
# docs/performance.md and puts it there, between its markers.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
scripts/web.sh --build-only build-web >/dev/null
commit=$(git rev-parse --short HEAD)
section=$(
  echo "<!-- web: scripts/measure-web.sh -->"
  echo "## The web page in headless Chromium"
  echo
  echo "(\`scripts/measure-web.sh\` measures these and writes this section in its place; \`scripts/bench.sh\` keeps it as it is.)"
  echo
  echo "Measured on $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), $(nproc) cores, commit $commit,"
  echo "Emscripten $(emcc --version | head -n1 | grep -o '[0-9]*\.[0-9]*\.[0-9]*' | head -n1) at -O2, Chromium $(chromium --version 2>/dev/null | awk '{print $2}'),"
  echo "served from 127.0.0.1; load average $(cut -d' ' -f1 /proc/loadavg) at the start (the machine is shared)."
  echo
  echo '| file | bytes | as sent by scripts/web.sh (gzip -9; the script, WebAssembly and pictures are packed with gzip already) |'
  echo '|---|---|---|'
  total=0; total_gz=0
  for f in index.html kelta-boskan.*.js.gz kelta-boskan.*.wasm.gz kelta-boskan.*.data.gz manifest.webmanifest sw.js server.txt kelta-boskan.png; do
    f=$(basename "$(ls build-web/$f)")
    size=$(stat -c %s "build-web/$f")
    case "$f" in *.gz|*.png) gz=$size ;; *) gz=$(gzip -9c "build-web/$f" | wc -c) ;; esac
    total=$((total + size)); total_gz=$((total_gz + gz))
    echo "| $f | $size | $gz |"
  done
  echo "| whole first visit | $total | $total_gz |"
  echo
  echo "The script, the WebAssembly, the pictures and the data files are packed with gzip by"
  echo "the build and unpacked by the page (DecompressionStream), so that a static host that"
  echo "compresses nothing sends as little as one that does. Emscripten's LZ4 packing was not"
  echo "taken: on 2026-12-16 its file packager (--lz4) made the 4 495 106 bytes of pictures and"
  echo "data 1 676 736 bytes (and added 40 KB of decoder to the script), gzip -9 makes them"
  echo "1 131 784 (zopfli, tried on 2026-12-31: 1 087 317 in 22 s of build; brotli -q 11:"
  echo "966 100, which no browser's DecompressionStream unpacks). The game reads the same BMP files"
  echo "either way. The load times run from the start of the navigation to the first frame with"
  echo "the logo, on the page's own clock; a reload comes from the service worker's copy, which"
  echo "is asked for once the game has started. The download figures count what the page's own"
  echo "requests brought over the wire (Chromium's encodedDataLength). Idle CPU counts every"
  echo "Chromium process while the menu waits with the pointer still over the page, as in the"
  echo "desktop figure above, where the game's process alone is counted."
  echo
  echo '```'
  /usr/bin/python3 tests/web_browser_test.py build-web . --measure-loads
  echo '```'
  echo
  echo '```'
  /usr/bin/python3 tests/web_browser_test.py build-web . --measure "$seconds"
  echo '```'
  echo "<!-- /web -->"
)
echo "$section"
python3 - "$section" <<'PY'
import re, sys
path = 'docs/performance.md'
text = open(path).read()
section = sys.argv[1] + '\n'
pattern = re.compile(r'<!-- web: .*?<!-- /web -->\n', re.S)
text = pattern.sub(lambda m: section, text) if pattern.search(text) else text.rstrip('\n') + '\n\n' + section
open(path, 'w').write(text)
PY

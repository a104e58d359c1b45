#!/usr/bin/env bash
# Figures of the web page: download size (with what a server's gzip makes of it), load to
# the first menu frame and idle CPU in headless Chromium. Prints a section of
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
  echo "(\`scripts/measure-web.sh\` measures these and puts this section back after \`scripts/bench.sh\`.)"
  echo
  echo "Measured on $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), $(nproc) cores, commit $commit,"
  echo "Emscripten $(emcc --version | head -n1 | grep -o '[0-9]*\.[0-9]*\.[0-9]*' | head -n1) at -O2, Chromium $(chromium --version 2>/dev/null | awk '{print $2}'),"
  echo "served from 127.0.0.1; load average $(cut -d' ' -f1 /proc/loadavg) at the start (the machine is shared)."
  echo
  echo '| file | bytes | gzip -9 |'
  echo '|---|---|---|'
  total=0; total_gz=0
  for f in index.html kelta-boskan.js kelta-boskan.wasm kelta-boskan.data; do
    size=$(stat -c %s "build-web/$f"); gz=$(gzip -9c "build-web/$f" | wc -c)
    total=$((total + size)); total_gz=$((total_gz + gz))
    echo "| $f | $size | $gz |"
  done
  echo "| whole download (the page and the game; the icon kelta-boskan.png aside) | $total | $total_gz |"
  echo
  echo "Nearly all of the download is the shipped BMP pictures, packed as they are; a server's gzip"
  echo "takes it to about a quarter. Building with -Os instead of -O2 made the wasm 26 KB smaller"
  echo "(under 5 KB gzipped) on 2026-12-16, not worth slower code. The load time runs from the start"
  echo "of the navigation to the first frame with the logo, on the page's own clock (download from"
  echo "127.0.0.1, start-up, the browser storage loaded and, on a first visit, filled). Idle CPU counts"
  echo "every Chromium process while the menu waits with the pointer still over the page, as in the"
  echo "desktop figure above, where the game's process alone is counted."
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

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
  echo "Measured on $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), $(nproc) cores, commit $commit,"
  echo "$(emcc --version | head -n1 | sed 's/ (.*//'), -O2, Chromium $(chromium --version 2>/dev/null | awk '{print $2}'), served from 127.0.0.1."
  echo
  echo '| file | bytes | gzip -9 |'
  echo '|---|---|---|'
  total=0; total_gz=0
  for f in index.html kelta-boskan.js kelta-boskan.wasm kelta-boskan.data; do
    size=$(stat -c %s "build-web/$f"); gz=$(gzip -9c "build-web/$f" | wc -c)
    total=$((total + size)); total_gz=$((total_gz + gz))
    echo "| $f | $size | $gz |"
  done
  echo "| whole download | $total | $total_gz |"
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

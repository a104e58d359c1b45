#!/usr/bin/env bash
# Builds the game as a web page with Debian's Emscripten and serves it on 127.0.0.1.
#
#   scripts/web.sh [--build-only] [--port N] [--server URL] [FOLDER]
#
# Installs what is missing (emscripten, node-acorn, npm; with apt-get, as root or through
# sudo), builds into FOLDER (default build-web/): index.html, the game's script, WebAssembly
# and packed pictures under names that change with their content, the manifest, icons and
# service worker (scripts/web_site.py), and the NATS client for online matches (fetched from
# the npm registry and bundled with esbuild; the page loads it only when a server is set).
# The folder is the whole site: any static web host can serve it. Without --build-only it
# then serves the folder until Ctrl+C, compressing what it sends (scripts/web_server.py).
#
# Online matches: the page offers "Online Match" when it knows a server, the WebSocket URL
# that scripts/online-server.sh prints ("ws://127.0.0.1:PORT"):
#   - for one visit, in the address: http://127.0.0.1:8640/?server=ws://127.0.0.1:18911
#   - for everyone, in the file server.txt beside the page (its first line that is not a
#     comment; --server URL writes it; an empty file offers no online match). The page reads
#     it on every start, never from the offline copy, so changing it takes effect at once.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

build_only=0
port=8640
out=build-web
server=""
set_server=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) build_only=1 ;;
    --port) port=$2; shift ;;
    --server) server=$2; set_server=1; shift ;;
    -*) echo "usage: scripts/web.sh [--build-only] [--port N] [--server URL] [FOLDER]" >&2; exit 2 ;;
    *) out=$1 ;;
  esac
  shift
done

packages=(emscripten node-acorn)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm: Debian's, unless a node of another origin brought its own.
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  "${as_root[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The page is built by CMake with Emscripten's toolchain (cmake/emscripten.cmake), in a build
# folder of its own inside FOLDER, from the same source lists as the desktop game; warnings
# are errors. KB_WEB_SANITIZE=1 builds it with AddressSanitizer and UndefinedBehaviorSanitizer
# (a larger, slower page that reports to the browser's console).
export PATH=/usr/bin:$PATH
mkdir -p "$out"
out=$(cd "$out" && pwd)
build="$out/build"
# What the build of earlier versions of this script left there.
rm -rf "$out/obj" "$out/stage" "$out/npm"
started=$(date +%s)
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/emscripten.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O2 -DKB_WERROR=ON -DKB_ONLINE=ON \
  -DKB_SANITIZE="$([ "${KB_WEB_SANITIZE:-0}" = 1 ] && echo ON || echo OFF)" \
  -DKB_WEB_SITE_DIR="$out" >"$build.log" 2>&1 || { cat "$build.log" >&2; echo "web build: configuring failed" >&2; exit 1; }
jobs=$(nproc); [ "$jobs" -le 8 ] || jobs=8
cmake --build "$build" -j"$jobs" || { echo "web build: building failed" >&2; exit 1; }
# The server setting beside the page: kept as the operator left it unless --server is given.
if [ "$set_server" -eq 1 ] || [ ! -f "$out/server.txt" ]; then
  {
    echo "# The WebSocket URL of the NATS server for online matches (scripts/online-server.sh prints"
    echo "# it), on the first line that is not a comment; none: no online match is offered."
    if [ -n "$server" ]; then echo "$server"; fi
  } >"$out/server.txt"
fi
echo "Built $out in $(($(date +%s) - started)) s:"
(cd "$out" && ls -l --time-style=+ index.html sw.js manifest.webmanifest server.txt kelta-boskan*.png \
  kelta-boskan.*.gz kelta-boskan-online.*.js | awk '{print "  " $5 "\t" $NF}')

[ "$build_only" -eq 1 ] && exit 0
echo "Play at http://127.0.0.1:$port/ (Ctrl+C stops the server)"
echo "Online: http://127.0.0.1:$port/?server=WS_URL, with the WebSocket URL scripts/online-server.sh prints"
exec /usr/bin/python3 scripts/web_server.py "$out" "$port"

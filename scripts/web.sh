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

# Debian's emcc runs its JavaScript tools with Debian's node modules and Python.
export NODE_PATH=/usr/share/nodejs
export PATH=/usr/bin:$PATH

mkdir -p "$out/obj"
out=$(cd "$out" && pwd)

# The game and the facility with the browser backend; not the window, not the test double.
# Online matches with the browser's own link and crypto (*_web.cpp) in place of the NATS C
# client and OpenSSL; not the match service.
mapfile -t sources < <(find src -name '*.cpp' ! -name sdl_backend.cpp ! -name headless.cpp \
  ! -name service_main.cpp ! -name nats_link.cpp ! -name device_link.cpp ! -name secure_box.cpp | sort)
flags=(-std=c++20 -O2 -Isrc -DKB_ONLINE=1 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)

# A source is compiled again when it, or any header, is newer than its object, or when the
# flags changed.
if [ "$(cat "$out/obj/flags" 2>/dev/null)" != "${flags[*]}" ]; then
  rm -f "$out"/obj/*.o
  echo "${flags[*]}" >"$out/obj/flags"
fi
object_of() { echo "$out/obj/$(echo "${1%.cpp}" | tr / _).o"; }
newest_header=$(ls -t $(find src -name '*.h' -o -name '*.inc') | head -n1)
stale=()
for s in "${sources[@]}"; do
  o=$(object_of "$s")
  if [ ! -f "$o" ] || [ "$s" -nt "$o" ] || [ "$newest_header" -nt "$o" ]; then stale+=("$s"); fi
done
started=$(date +%s)
if [ ${#stale[@]} -gt 0 ]; then
  echo "Compiling ${#stale[@]} of ${#sources[@]} sources"
  pids=()
  failed=0
  for s in "${stale[@]}"; do
    emcc "${flags[@]}" -c "$s" -o "$(object_of "$s")" &
    pids+=($!)
    if [ ${#pids[@]} -ge "$(nproc)" ]; then
      wait "${pids[0]}" || failed=1
      pids=("${pids[@]:1}")
    fi
  done
  for p in "${pids[@]}"; do wait "$p" || failed=1; done
  [ "$failed" -eq 0 ] || { echo "web build: compiling failed" >&2; exit 1; }
fi

# Asyncify lets the game's own frame loops pause by giving the browser its turn. The
# shipped pictures are packed into the game folder; the shipped data files beside it, to
# start a first visit from (the player's own data folder lives in the browser's storage,
# kept by web_storage.js).
objects=()
for s in "${sources[@]}"; do objects+=("$(object_of "$s")"); done
stage="$out/stage"
rm -rf "$stage"
mkdir -p "$stage"
emcc "${objects[@]}" -O2 -o "$stage/kelta-boskan.js" \
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web \
  --pre-js src/platform/web_storage.js --pre-js src/online/browser/server_setting.js --closure 0 \
  --preload-file "$root/game/sprites@/kelta-boskan/sprites" \
  --preload-file "$root/game/data@/shipped/data"

# The NATS client for online matches, bundled from the npm registry's packages at the
# versions src/online/browser/package-lock.json pins (Debian's node and npm).
npm_dir="$out/npm"
mkdir -p "$npm_dir"
if ! cmp -s src/online/browser/package-lock.json "$npm_dir/package-lock.json" || [ ! -d "$npm_dir/node_modules" ]; then
  cp src/online/browser/package.json src/online/browser/package-lock.json "$npm_dir/"
  (cd "$npm_dir" && npm ci --no-audit --no-fund --loglevel=error)
fi
cp src/online/browser/online_link.js "$npm_dir/"
"$npm_dir/node_modules/.bin/esbuild" "$npm_dir/online_link.js" --bundle --format=iife \
  --global-name=KbOnline --minify --target=es2020 --log-level=warning --outfile="$stage/kelta-boskan-online.js"

# The site: every file of the game under a name that changes with its content (so that a
# cache never mixes two releases), the pictures packed with gzip (a static host that
# compresses nothing still sends a small download; the page unpacks them with the
# browser's DecompressionStream), the page with the list of files, the web app manifest,
# its icons and the service worker that keeps the release for offline play.
rm -f "$out"/kelta-boskan.*.js "$out"/kelta-boskan-online.*.js "$out"/kelta-boskan.*.wasm "$out"/kelta-boskan.*.data.gz \
  "$out"/kelta-boskan.js "$out"/kelta-boskan.wasm "$out"/kelta-boskan.data
gzip -9 -n -c "$stage/kelta-boskan.data" >"$stage/kelta-boskan.data.gz"
/usr/bin/python3 scripts/web_site.py "$stage" "$out" src/platform/web_page.html packaging/kelta-boskan.png
# The server setting beside the page: kept as the operator left it unless --server is given.
if [ "$set_server" -eq 1 ] || [ ! -f "$out/server.txt" ]; then
  {
    echo "# The WebSocket URL of the NATS server for online matches (scripts/online-server.sh prints"
    echo "# it), on the first line that is not a comment; none: no online match is offered."
    if [ -n "$server" ]; then echo "$server"; fi
  } >"$out/server.txt"
fi
rm -rf "$stage"
echo "Built $out in $(($(date +%s) - started)) s:"
(cd "$out" && ls -l --time-style=+ index.html sw.js manifest.webmanifest server.txt kelta-boskan*.png \
  kelta-boskan.*.js kelta-boskan.*.wasm kelta-boskan.*.data.gz kelta-boskan-online.*.js | awk '{print "  " $5 "\t" $NF}')

[ "$build_only" -eq 1 ] && exit 0
echo "Play at http://127.0.0.1:$port/ (Ctrl+C stops the server)"
echo "Online: http://127.0.0.1:$port/?server=WS_URL, with the WebSocket URL scripts/online-server.sh prints"
exec /usr/bin/python3 scripts/web_server.py "$out" "$port"

#!/usr/bin/env bash
# Builds the game as a web page with Debian's Emscripten and serves it on 127.0.0.1.
#
#   scripts/web.sh [--build-only] [--port N] [FOLDER]
#
# Installs what is missing (emscripten, node-acorn; with apt-get, as root or through sudo),
# builds into FOLDER (default build-web/): index.html, the game's script, WebAssembly and
# packed pictures under names that change with their content, the manifest, icons and
# service worker (scripts/web_site.py). The folder is the whole site: any static web host
# can serve it. Without --build-only it then serves the folder until Ctrl+C, compressing
# what it sends (scripts/web_server.py).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

build_only=0
port=8640
out=build-web
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) build_only=1 ;;
    --port) port=$2; shift ;;
    -*) echo "usage: scripts/web.sh [--build-only] [--port N] [FOLDER]" >&2; exit 2 ;;
    *) out=$1 ;;
  esac
  shift
done

packages=(emscripten node-acorn)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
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
mapfile -t sources < <(find src -name '*.cpp' ! -name sdl_backend.cpp ! -name headless.cpp | sort)
flags=(-std=c++20 -O2 -Isrc -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)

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
  --pre-js src/platform/web_storage.js --closure 0 \
  --preload-file "$root/game/sprites@/kelta-boskan/sprites" \
  --preload-file "$root/game/data@/shipped/data"

# The site: every file of the game under a name that changes with its content (so that a
# cache never mixes two releases), the pictures packed with gzip (a static host that
# compresses nothing still sends a small download; the page unpacks them with the
# browser's DecompressionStream), the page with the list of files, the web app manifest,
# its icons and the service worker that keeps the release for offline play.
rm -f "$out"/kelta-boskan.*.js "$out"/kelta-boskan.*.wasm "$out"/kelta-boskan.*.data.gz \
  "$out"/kelta-boskan.js "$out"/kelta-boskan.wasm "$out"/kelta-boskan.data
gzip -9 -n -c "$stage/kelta-boskan.data" >"$stage/kelta-boskan.data.gz"
/usr/bin/python3 scripts/web_site.py "$stage" "$out" src/platform/web_page.html packaging/kelta-boskan.png
rm -rf "$stage"
echo "Built $out in $(($(date +%s) - started)) s:"
(cd "$out" && ls -l --time-style=+ index.html sw.js manifest.webmanifest kelta-boskan*.png kelta-boskan.*.js \
  kelta-boskan.*.wasm kelta-boskan.*.data.gz | awk '{print "  " $5 "\t" $NF}')

[ "$build_only" -eq 1 ] && exit 0
echo "Play at http://127.0.0.1:$port/ (Ctrl+C stops the server)"
exec /usr/bin/python3 scripts/web_server.py "$out" "$port"

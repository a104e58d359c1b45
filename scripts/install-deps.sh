#!/usr/bin/env bash
# Installs what the game needs on Debian, skipping what is there.
#   scripts/install-deps.sh play   building and playing only (compiler, CMake, SDL2, libpng,
#                                  libjpeg-turbo)
#   scripts/install-deps.sh build  also what building the tests and the benchmarks needs
#                                  (test libraries)
#   scripts/install-deps.sh fuzz   also clang, for the fuzz targets
#   scripts/install-deps.sh        also everything the tests, the fuzzing, the benchmarks and
#                                  the package checks need (test libraries, clang, Xvfb and
#                                  the X tools, ImageMagick, lintian, desktop-file-utils, AppStream)
# The test command installs the build set first, then clang and the rest while it builds.
set -euo pipefail
play=(cmake g++ make pkg-config libsdl2-dev
      # the player's own pictures: PNG and JPEG
      libpng-dev libjpeg62-turbo-dev
      # online matches: the NATS C client and OpenSSL; the server for playing with friends
      libnats-dev libssl-dev nats-server)
build=(googletest libgtest-dev libbenchmark-dev libxtst-dev python3)
fuzz=(clang)
test=(xvfb xdotool openbox wmctrl x11-utils x11-apps imagemagick bc dpkg-dev lintian desktop-file-utils appstream
      # the web page (scripts/web.sh) and its test in headless Chromium
      emscripten node-acorn chromium python3-websocket)
case "${1:-test}" in
  play) packages=("${play[@]}") ;;
  build) packages=("${play[@]}" "${build[@]}") ;;
  fuzz) packages=("${play[@]}" "${build[@]}" "${fuzz[@]}") ;;
  test) packages=("${play[@]}" "${build[@]}" "${fuzz[@]}" "${test[@]}") ;;
  *) echo "usage: $0 [play|build|fuzz|test]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The web page's online client is bundled with npm (Debian's, unless a node of another origin
# brought its own).
if [ "${1:-test}" = test ] && ! command -v npm >/dev/null; then missing+=(npm); fi
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
# The package lists are read again unless they were, in the last hour (the test command
# installs in two steps).
if [ -z "$(find /var/lib/apt/lists -maxdepth 1 -name '*_Packages*' -mmin -60 2>/dev/null | head -n1)" ]; then
  "${as_root[@]}" apt-get update -q
fi
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"

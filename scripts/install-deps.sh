#!/usr/bin/env bash
# Installs what building, playing and testing the game need on Debian, skipping what is there.
set -euo pipefail
packages=(cmake g++ make pkg-config libsdl2-dev googletest libgtest-dev libbenchmark-dev
          clang python3 xvfb xdotool openbox wmctrl x11-utils x11-apps imagemagick)
# The web page (scripts/web.sh) and its test in headless Chromium.
packages+=(emscripten node-acorn chromium python3-websocket)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the game and starts it in a writable copy of the
# shipped game folder (made once; later runs keep the player's roster and settings).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh play
cmake -S . -B build-play -DCMAKE_BUILD_TYPE=Release -DKB_TESTS=OFF
cmake --build build-play -j"$(nproc)" --target kelta-boskan
# The copy is made beside play/ and renamed into place only when whole, so that a first run
# cut short (Ctrl+C, a full disk) never leaves a half copy that later runs would play in.
if [ ! -d play ]; then
  rm -rf play.partial
  mkdir play.partial
  cp -r game/data game/sprites play.partial/
  sync play.partial/data/* play.partial/sprites/* play.partial
  mv -T play.partial play
fi
cd play
exec ../build-play/kelta-boskan

#!/usr/bin/env bash
# Fails when any file outside src/platform includes SDL: the game above the facility is plain C++.
set -u
root=${1:-.}
hits=$(grep -rlE '#\s*include\s*[<"]SDL' "$root/src" "$root/tools" 2>/dev/null | grep -v "^$root/src/platform/" || true)
if [ -n "$hits" ]; then
  echo "SDL included outside src/platform:"; echo "$hits"; exit 1
fi
echo "SDL is confined to src/platform"

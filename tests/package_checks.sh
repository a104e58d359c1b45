#!/usr/bin/env bash
# The Debian package and the checks a distribution runs on it.
# Usage: package_checks.sh STEP SOURCE_DIR SCRATCH_DIR
#   build      a Release build of its own in SCRATCH_DIR, the .deb by cpack, and the same
#              build installed by `cmake --install --strip` into SCRATCH_DIR/installed
#   lintian    lintian on the .deb: no error, no warning
#   desktop    desktop-file-validate on the desktop entry in the .deb: nothing to say
#   metainfo   appstreamcli validate --no-net on the AppStream metadata in the .deb
#   agree      the .deb holds exactly the files `cmake --install` puts in place, byte for byte
set -euo pipefail
step=$1 source=$2 scratch=$3
build=$scratch/build unpacked=$scratch/unpacked installed=$scratch/installed

deb() {
  local found=("$scratch"/out/kelta-boskan_*.deb)
  [ -f "${found[0]}" ] || { echo "no package in $scratch/out: run the build step" >&2; exit 1; }
  echo "${found[0]}"
}

case "$step" in
  build)
    rm -rf "$scratch"
    mkdir -p "$scratch/out"
    # Only what the package holds is built: the game and its compressed pages.
    cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKB_TESTS=OFF \
      -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
    cmake --build "$build" -j2 --target kelta-boskan kb_compressed_docs
    (cd "$build" && cpack -G DEB -B "$scratch/out" >/dev/null)
    rm -rf "$scratch/out/_CPack_Packages"
    dpkg-deb -x "$(deb)" "$unpacked"
    DESTDIR="$installed" cmake --install "$build" --prefix /usr --strip >/dev/null
    dpkg-deb --info "$(deb)"
    dpkg-deb --contents "$(deb)"
    ;;
  lintian)
    # Tags of lower severity (info, pedantic) are shown but do not fail.
    lintian --info --display-info --fail-on error,warning "$(deb)"
    ;;
  desktop)
    out=$(desktop-file-validate "$unpacked/usr/share/applications/kelta-boskan.desktop" 2>&1) || {
      echo "$out"
      exit 1
    }
    [ -z "$out" ] || { echo "$out"; exit 1; }
    echo "desktop entry: no errors, no warnings, no hints"
    ;;
  metainfo)
    files=("$unpacked"/usr/share/metainfo/*.metainfo.xml)
    [ -f "${files[0]}" ] || { echo "no AppStream metadata in the package"; exit 1; }
    appstreamcli validate --no-net --explain "${files[@]}"
    # The validator only mentions these when they are missing; a software centre needs them.
    for part in '<description>' '<screenshot' '<image>' '<content_rating type="oars-1.1"' \
                '<launchable type="desktop-id">kelta-boskan.desktop</launchable>'; do
      grep -qF "$part" "${files[@]}" || { echo "AppStream metadata without $part"; exit 1; }
    done
    ;;
  agree)
    listing() { (cd "$1" && find . \( -type f -o -type l \) -print0 | sort -z | xargs -0 sha256sum); }
    diff <(listing "$unpacked") <(listing "$installed")
    echo "package and cmake --install agree on $(listing "$unpacked" | wc -l) files"
    ;;
  *)
    echo "unknown step $step"
    exit 2
    ;;
esac

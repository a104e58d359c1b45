#!/usr/bin/env bash
# Renders the golden frames again on the headless backend (after a change meant to alter
# them) and the README's screenshots from them. Review the pictures before committing.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKB_SANITIZE=ON -DKB_WERROR=ON >/dev/null
cmake --build build-test -j"$(nproc)"
KB_UPDATE_GOLDEN=1 ctest --test-dir build-test -R "main_menu|options|gallery|add_wrestler|own_picture|match_golden" >/dev/null || true
mkdir -p docs/screenshots
for name in title_screen match_both_cards gallery options add_form_picture; do
  /usr/bin/convert "tests/golden/$name.bmp" "docs/screenshots/$name.png"
done
echo "golden frames in tests/golden, screenshots in docs/screenshots"

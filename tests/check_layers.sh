#!/usr/bin/env bash
# Fails when a folder of src/ includes a header of a folder above it: the layers, from the
# top, are shell, online, screens, match, roster, ui, font, platform, and each leans only on those
# below it.
set -u
root=${1:-.}
layers=(shell online screens match roster ui font platform)
rank() {
  local i
  for i in "${!layers[@]}"; do
    [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }
  done
  echo -1
}
bad=0
for folder in "${layers[@]}"; do
  own=$(rank "$folder")
  while IFS= read -r hit; do
    [ -n "$hit" ] || continue
    target=$(printf '%s\n' "$hit" | sed -E 's/.*#[[:space:]]*include[[:space:]]*"([a-z_]+)\/.*/\1/')
    other=$(rank "$target")
    if [ "$other" -ge 0 ] && [ "$other" -lt "$own" ]; then
      echo "upward include: $hit"
      bad=1
    fi
  done < <(grep -rnE '#[[:space:]]*include[[:space:]]*"[a-z_]+/' "$root/src/$folder" 2>/dev/null)
done
if [ "$bad" -ne 0 ]; then
  echo "src/ layers must point down only: ${layers[*]}"
  exit 1
fi
echo "every include in src/ points down"

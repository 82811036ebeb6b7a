#!/usr/bin/env bash
# Layer check: every #include "folder/..." line of a product folder names
# its own folder or one of the layers it builds on (cmake/layers.txt, the
# table the build links by; what a layer builds on includes what those
# layers build on in turn). tests/, fuzz/, bench/ and tools/ may include
# anything. Each layer named in the table must also be included directly by
# some file of the folder that names it, so the table claims no dependency
# the code does not have. Prints each forbidden include and each unused
# layer, and fails when there is one.
#
#   bash .ci/layers.sh            from anywhere in the repository
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A deps=()
layers=()
while IFS= read -r line; do
  [[ $line =~ ^([a-z]+):(.*)$ ]] || continue
  layers+=("${BASH_REMATCH[1]}")
  deps[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
done <cmake/layers.txt

# reach LAYER: the layer and everything it builds on, one name per line.
reach() {
  local todo=("$1") seen=" " l d
  while [ ${#todo[@]} -gt 0 ]; do
    l=${todo[0]}
    todo=("${todo[@]:1}")
    [[ $seen == *" $l "* ]] && continue
    seen+="$l "
    echo "$l"
    for d in ${deps[$l]-}; do todo+=("$d"); done
  done
}

bad=0
for layer in "${layers[@]}"; do
  allowed=" $(reach "$layer" | tr '\n' ' ')"
  used=" "
  while IFS=: read -r file num text; do
    [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]+\"([a-z0-9_]+)/ ]] || continue
    target=${BASH_REMATCH[1]}
    [[ $used == *" $target "* ]] || used+="$target "
    [[ $allowed == *" $target "* ]] && continue
    echo "$file:$num: $layer may not include $target/ (it builds on:${allowed% })"
    bad=1
  done < <(grep -rn --include='*.h' --include='*.cpp' '#[[:space:]]*include' "$layer" || true)
  for d in ${deps[$layer]-}; do
    [[ $used == *" $d "* ]] && continue
    echo "cmake/layers.txt: $layer builds on $d, but no file of $layer/ includes $d/"
    bad=1
  done
done
if [ "$bad" -ne 0 ]; then
  echo "layer check FAILED (the table is cmake/layers.txt)" >&2
  exit 1
fi
echo "layer check: the includes of ${layers[*]} follow cmake/layers.txt"

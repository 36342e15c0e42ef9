#!/usr/bin/env bash
# Holds every quoted include of the program's code against the table of which
# layer uses which, the one the build links the layers by:
#
#     check_layers.sh SRC_DIR LAYER=USED,USED ...
#
# An include is looked for as the compiler looks for it: beside the including
# file first, then from SRC_DIR. One that lands in a layer the including file's
# layer does not use (nor its own), outside every layer or outside SRC_DIR fails
# the check, with the file, the line and the reason. One found in neither place
# is a file the build generates (a .moc), and no layer's.
# The files directly in SRC_DIR (main.cpp) put the program together from all
# the layers, and may include any of them.
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: $0 SRC_DIR LAYER=USED,USED ..." >&2; exit 2; }
src=$(realpath "$1")
shift
[ $# -ge 1 ] || { echo "no layers given" >&2; exit 2; }

# uses[LAYER] = " LAYER USED USED " (a layer always uses its own folder);
# named[LAYER] = the layers it names.
declare -A uses named
layers=()
for entry in "$@"; do
  layer=${entry%%=*}
  used=${entry#*=}
  [ -n "$layer" ] && [ "$layer" != "$entry" ] || { echo "not LAYER=USED,USED: $entry" >&2; exit 2; }
  uses[$layer]=" $layer ${used//,/ } "
  named[$layer]=${used:+${used//,/, }}
  layers+=("$layer")
done

failures=0
includes=0
fail() {
  echo "$1:$2: $3" >&2
  failures=$((failures + 1))
}

# Everything below runs in this shell, without a program started per include:
# the check reads some six hundred of them.

# layerOf PATH: sets layer_of to the layer a path under src is in, its first
# folder, or nothing for a file directly in src.
layerOf() {
  local relative=${1#"$src"/}
  if [[ $relative == */* ]]; then layer_of=${relative%%/*}; else layer_of=""; fi
}

# normalize PATH: sets normal to the absolute PATH with its "." and ".."
# folders resolved (the program's code has no symbolic links).
normalize() {
  local part
  local -a parts=()
  local IFS=/
  for part in $1; do
    case "$part" in
      "" | .) ;;
      ..) [ ${#parts[@]} -gt 0 ] && unset 'parts[${#parts[@]}-1]' ;;
      *) parts+=("$part") ;;
    esac
  done
  normal="/${parts[*]}"
}

include_pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)"'
while IFS= read -r -d '' file; do
  relative=${file#"$src"/}
  layerOf "$file"
  layer=$layer_of
  if [ -n "$layer" ] && [ -z "${uses[$layer]+set}" ]; then
    fail "$relative" 1 "$layer/ is not one of the layers (${layers[*]})"
    continue
  fi
  line=0
  while IFS= read -r text || [ -n "$text" ]; do
    line=$((line + 1))
    [[ $text =~ $include_pattern ]] || continue
    target=${BASH_REMATCH[1]}
    includes=$((includes + 1))
    if [ -f "${file%/*}/$target" ]; then
      normalize "${file%/*}/$target"
    elif [ -f "$src/$target" ]; then
      normalize "$src/$target"
    else
      continue
    fi
    found=$normal
    if [[ $found != "$src"/* ]]; then
      fail "$relative" "$line" "\"$target\" is outside the program's code ($found)"
      continue
    fi
    layerOf "$found"
    reached=$layer_of
    [ -n "$layer" ] || continue
    if [ -z "$reached" ]; then
      fail "$relative" "$line" "\"$target\" is in no layer"
    elif [[ ${uses[$layer]} != *" $reached "* ]]; then
      fail "$relative" "$line" \
        "\"$target\" is in the $reached layer, which $layer does not use (it uses ${named[$layer]:-no other layer})"
    fi
  done <"$file"
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

if [ "$failures" -gt 0 ]; then
  echo "FAIL: $failures of $includes includes break the layers" >&2
  exit 1
fi
echo "$includes includes keep to the layers"

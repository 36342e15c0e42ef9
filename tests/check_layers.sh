#!/usr/bin/env bash
# What the build's include roots cannot hold to the table of which layer uses
# which:
#
#     check_layers.sh SRC_DIR LAYER=USED,USED ...
#
# The compiler looks beside the including file before the roots, so a "../"
# include reaches any layer; and a header that no file of its own layer
# compiles is only ever compiled with the roots of the layers above. So every
# quoted include in a layer's folder names the layer it reaches, as
# "LAYER/FILE" (AUTOMOC's "NAME.moc" aside), that layer being its own or one it
# uses; no include anywhere goes up a folder. The files directly in SRC_DIR put
# the program together from all the layers.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 SRC_DIR LAYER=USED,USED ..." >&2; exit 2; }
cd "$1"
shift
declare -A uses
for entry in "$@"; do
  used=${entry#*=}
  uses[${entry%%=*}]=" ${entry%%=*} ${used//,/ } "
done

failures=0
includes=0
while IFS=: read -r file line text; do
  file=${file#./}
  [[ $text =~ \"([^\"]*)\" ]]
  target=${BASH_REMATCH[1]}
  layer=${file%%/*}
  includes=$((includes + 1))
  if [[ $target =~ (^|/)\.\.(/|$) ]]; then
    why="goes up a folder"
  elif [[ $file != */* || $target == *.moc ]]; then
    continue
  elif [ -z "${uses[$layer]:-}" ]; then
    why="is included from $layer/, which is no layer's folder"
  elif [[ $target != */* ]]; then
    why="names no layer's folder"
  elif [[ ${uses[$layer]} != *" ${target%%/*} "* ]]; then
    why="is in ${target%%/*}/, which $layer does not use"
  else
    continue
  fi
  echo "$file:$line: \"$target\" $why" >&2
  failures=$((failures + 1))
done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"' .)

# A scan that found nothing checked nothing: a wrong folder, or a pattern that
# no longer matches an include.
if [ "$includes" -eq 0 ]; then
  echo "FAIL: no include found under $PWD" >&2
  exit 1
fi
if [ "$failures" -gt 0 ]; then
  echo "FAIL: $failures of $includes includes break the layers" >&2
  exit 1
fi
echo "$includes includes keep to the layers"

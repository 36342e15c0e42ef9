#!/usr/bin/env bash
# Installs the build into a scratch prefix, stripped as a package would be, and
# checks that it is installed like a desktop program: the launcher, the bundle it
# starts (the program stripped of its symbols, beside its resources), a valid
# desktop entry that names them, and the 128 x 128 icon in the icon theme.
set -euo pipefail
build="$1"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" --strip >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
bundle="$prefix/lib/velk-dottaroo/Velk Dot to Dot.app/Contents"
program="$bundle/MacOS/Velk Dot to Dot"
entry="$prefix/share/applications/velk-dottaroo.desktop"
icon="$prefix/share/icons/hicolor/128x128/apps/velk-dottaroo.png"
[ -x "$prefix/bin/velk-dottaroo" ] || fail "no launcher"
[ -x "$program" ] || fail "no program in the bundle"
readelf -h "$program" >/dev/null 2>&1 || fail "the program is not an executable"
! readelf -S "$program" | grep -Eq '\.(symtab|debug_info)\b' || fail "the installed program is not stripped"
for file in dResources cResources chimeWav.wav pageBackWav.wav pageForwardWav.wav randomWav.wav \
            dd-icon.bmp TarrowbyTitle.pict ReadMeFirst0.txt ReadMeFirstMac8.txt; do
  [ -s "$bundle/Resources/$file" ] || fail "no $file in the bundle's resources"
done
[ -f "$entry" ] || fail "no desktop entry"
desktop-file-validate "$entry" || fail "desktop entry does not validate"
grep -qx 'Exec=velk-dottaroo' "$entry" || fail "desktop entry does not start the launcher"
grep -qx 'Icon=velk-dottaroo' "$entry" || fail "desktop entry does not name the icon"
[ -f "$icon" ] || fail "no icon in the icon theme"
[ "$(identify -format '%m %wx%h' "$icon")" = "PNG 128x128" ] || fail "icon is not a 128 x 128 PNG"
echo "installed like a desktop program"

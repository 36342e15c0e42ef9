#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that it is installed like a
# desktop program: the launcher, the bundle it starts, a valid desktop entry that
# names them, and the 128 x 128 icon in the icon theme.
set -euo pipefail
build="$1"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
entry="$prefix/share/applications/velk-dottaroo.desktop"
icon="$prefix/share/icons/hicolor/128x128/apps/velk-dottaroo.png"
[ -x "$prefix/bin/velk-dottaroo" ] || fail "no launcher"
[ -x "$prefix/lib/velk-dottaroo/Velk Dot to Dot.app/Contents/MacOS/Velk Dot to Dot" ] || fail "no bundle"
[ -f "$entry" ] || fail "no desktop entry"
desktop-file-validate "$entry" || fail "desktop entry does not validate"
grep -qx 'Exec=velk-dottaroo' "$entry" || fail "desktop entry does not start the launcher"
grep -qx 'Icon=velk-dottaroo' "$entry" || fail "desktop entry does not name the icon"
[ -f "$icon" ] || fail "no icon in the icon theme"
[ "$(identify -format '%m %wx%h' "$icon")" = "PNG 128x128" ] || fail "icon is not a 128 x 128 PNG"
echo "installed like a desktop program"

#!/usr/bin/env bash
# Installs the build into a scratch prefix, stripped as a package would be, and
# checks that it is installed like a desktop program: the launcher, the bundle it
# starts (the program stripped of its symbols, beside its resources), a valid
# desktop entry that names them, and the 128 x 128 icon in the icon theme, on a
# transparent ground. The installed program is started on a private X server
# for a moment, so that the class its window really carries can be held
# against the entry's.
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
# Drawn on a transparent ground, as the theme's icons are: a white square
# would show around it on a dark panel or menu.
[ "$(identify -format '%A' "$icon")" = "True" ] || fail "icon has no alpha channel"
corners=$(convert "$icon" -format '%[fx:p{0,0}.a] %[fx:p{w-1,0}.a] %[fx:p{0,h-1}.a] %[fx:p{w-1,h-1}.a]' info:)
[ "$corners" = "0 0 0 0" ] || fail "icon's corners are not transparent (their alpha: $corners)"

# The desktop ties a window to its entry by the window's class: the entry must
# name the class that the installed program's windows get.
wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ -n "$wm_class" ] || fail "desktop entry names no window class"
for tool in xvfb-run xdotool xprop; do
  command -v "$tool" >/dev/null || fail "$tool is missing (bash scripts/deps.sh --test)"
done
bus=()
command -v dbus-run-session >/dev/null && bus=(dbus-run-session --)
run_dir="$prefix/run"
mkdir -m 700 "$run_dir"
# No sound server to reach: the program starts silently and plays nothing.
window_class=$(XDG_RUNTIME_DIR="$run_dir" PULSE_SERVER="unix:$run_dir/none" QT_QPA_PLATFORM=xcb \
  timeout 120 "${bus[@]}" xvfb-run -a bash -c '
    "$1" 2>/dev/null &
    program=$!
    window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$program" 2>/dev/null | head -1)
    [ -n "$window" ] && xprop -id "$window" WM_CLASS
    kill "$program" 2>/dev/null
    wait "$program" 2>/dev/null
    true' velk-check "$prefix/bin/velk-dottaroo" 2>/dev/null |
  sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\(.*\)"$/\1/p') || true
[ -n "$window_class" ] || fail "the installed program showed no window with a class"
[ "$window_class" = "$wm_class" ] ||
  fail "the program's windows are of class \"$window_class\"; the desktop entry names \"$wm_class\""
echo "installed like a desktop program"

#!/usr/bin/env bash
# Installs the Debian packages Velk Dottaroo needs.
#
#   bash scripts/deps.sh          # what building and running the program need
#   bash scripts/deps.sh --test   # and the tools of the tests, benchmarks and reliability runs
set -euo pipefail
PKGS=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools
  libfluidsynth-dev fluidr3mono-gm-soundfont libzip-dev libpulse-dev libxcb1-dev
  libsndfile1-dev libsamplerate0-dev libreaderwriterqueue-dev
  flite1-dev
  fonts-dejavu-core fonts-urw-base35 fonts-liberation2
)
TEST_PKGS=(
  # headless runs, the benchmarks, the speech level, the install check, the printed page, pictures
  xvfb xauth libbenchmark-dev desktop-file-utils poppler-utils imagemagick
  # the speech stress run and the listening run: a private sound server; the
  # listening run drives the real program with X input; the install check reads
  # the class of the installed program's window
  pulseaudio pulseaudio-utils xdotool x11-utils
  # a private session bus for the runs on a real X server
  dbus-daemon
  # the storm's account of a program that hangs: every thread's stack
  gdb
  # the sanitizer and fuzzer builds
  clang-14 libclang-rt-14-dev llvm-14
)
case "${1:-}" in
  "") ;;
  --test) PKGS+=("${TEST_PKGS[@]}") ;;
  *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
  # Debian's pulseaudio package enables its server for every user's desktop
  # session from the next login on (its systemd user units, linked into
  # /etc/systemd/user/). The tests start private servers of their own and need
  # none of that; on a desktop whose sound is PipeWire's PulseAudio service,
  # the two would race for the session's sound socket at each login. So a
  # pulseaudio installed here leaves the sessions with the server they had.
  # (Undone by: systemctl --global enable pulseaudio.service pulseaudio.socket)
  if [[ " ${missing[*]} " == *" pulseaudio "* ]] && command -v systemctl >/dev/null; then
    $SUDO systemctl --global disable pulseaudio.service pulseaudio.socket
  fi
fi

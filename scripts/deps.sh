#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
set -euo pipefail
PKGS=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-speech-dev qt6-speech-flite-plugin
  qt6-svg-dev qt6-declarative-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libfluidsynth-dev fluidsynth fluidr3mono-gm-soundfont libzip-dev libxcb1-dev
  libgtest-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev llvm-14
  xvfb xauth imagemagick poppler-utils fonts-dejavu-core fonts-urw-base35 desktop-file-utils
  flite
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

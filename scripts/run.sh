#!/usr/bin/env bash
# Installs what building and running need, builds, and starts Velk Dottaroo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
exec "build/Velk Dot to Dot.app/Contents/MacOS/Velk Dot to Dot"

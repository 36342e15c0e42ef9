#!/usr/bin/env bash
# Installs what building and running need, builds the program (not the tests:
# scripts/test.sh turns them back on in the same tree), and starts Velk Dottaroo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh -DBUILD_TESTING=OFF
exec "build/Velk Dot to Dot.app/Contents/MacOS/Velk Dot to Dot"

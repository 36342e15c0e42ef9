#!/usr/bin/env bash
# Configures and builds into build/, in Release. (For debug information, build
# another tree: cmake -S . -B build-debug -DCMAKE_BUILD_TYPE=RelWithDebInfo.)
# Under CI (CI=true) warnings are errors.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/configure.sh
velk_configure build -DCMAKE_BUILD_TYPE=Release
cmake --build build

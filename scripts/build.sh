#!/usr/bin/env bash
# Configures and builds into build/, in Release, with the tests and benchmarks.
# Further arguments go to the configure step: scripts/run.sh passes
# -DBUILD_TESTING=OFF to build only the program. (For debug information, build
# another tree: cmake -S . -B build-debug -DCMAKE_BUILD_TYPE=RelWithDebInfo.)
# Under CI (CI=true) warnings are errors.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/configure.sh
# The tests are asked for each time: a tree scripts/run.sh configured has them off.
velk_configure build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON "$@"
cmake --build build

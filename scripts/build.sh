#!/usr/bin/env bash
# Configures and builds into build/, in Release. (For debug information, build
# another tree: cmake -S . -B build-debug -DCMAKE_BUILD_TYPE=RelWithDebInfo.)
# Under CI (CI=true) warnings are errors.
set -euo pipefail
cd "$(dirname "$0")/.."
args=(-DCMAKE_BUILD_TYPE=Release)
[ "${CI:-}" = true ] && args+=(-DVELK_WERROR=ON)
cmake -S . -B build "${args[@]}"
cmake --build build -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

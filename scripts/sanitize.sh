#!/usr/bin/env bash
# Builds every target with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs the whole test suite there, with leak detection on. Leaks
# are only forgiven in libraries outside the project (tests/lsan.supp).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --test

BUILD="${SANITIZE_BUILD_DIR:-build-asan}"
# Set before the build too: the generators that draw the pictures and render
# the sounds run under the sanitizers as well.
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen

source scripts/configure.sh
# The benchmarks are not run here: the tree leaves them out.
velk_configure "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELK_SANITIZE=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
cmake --build "$BUILD"
ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)"

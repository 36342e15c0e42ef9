#!/usr/bin/env bash
# Builds every target with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs the whole test suite there, with leak detection on. Only
# a library's own one-time set-up may be forgiven (tests/lsan.supp), and a
# handle of a library that our code forgets is reported: the run first checks
# that on a program that forgets two.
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

# A forgotten FluidSynth settings handle and flite wave must be reported, each
# with the call that made it, whatever the suppressions forgive. Whole stacks
# here (see tests/lsan.supp), so that a suppression by one of the libraries'
# function names would be caught as well as one by a library's name.
if report="$(ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0" "$BUILD/leaking_handles" 2>&1)"; then
  echo "sanitize: the leak check reported nothing for build-asan/leaking_handles" >&2
  exit 1
fi
for made in new_fluid_settings flite_text_to_wave; do
  if ! grep -q "in $made " <<<"$report"; then
    echo "$report" >&2
    echo "sanitize: a leaked handle made by $made was not reported (tests/lsan.supp)" >&2
    exit 1
  fi
done

# Not test_systemaudio: it plays in real time through a sound server, and the
# sanitizers slow the render thread enough that a new stream sometimes drops a
# few ms, which it is there to catch. The suite and the silent run play it
# uninstrumented; the speech stress run and the storm drive the sanitized
# devices on a real server.
ctest --test-dir "$BUILD" --output-on-failure -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}" -E '^test_systemaudio[.]'

#!/usr/bin/env bash
# The long monkey run: the real program, offscreen, driven by 100,000 random
# user events over all hundred pages (tests/test_monkey.cpp). The seed is new on
# every run and printed; replay a failure with the same seed:
#
#   VELK_MONKEY_SEED=1718000000 bash scripts/monkey.sh
#   VELK_MONKEY_EVENTS=20000 bash scripts/monkey.sh
#
# It first builds test_monkey in build/, configured as scripts/build.sh does
# (with the tests on, whatever scripts/run.sh left there); with --built it runs
# the tree as it is (the CI run has just built it).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD="${MONKEY_BUILD_DIR:-build}"
if [ "${1:-}" != --built ]; then
  bash scripts/deps.sh
  source scripts/configure.sh
  velk_configure "$BUILD" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
  cmake --build "$BUILD" --target test_monkey
fi

export QT_QPA_PLATFORM=offscreen
export QT_LOGGING_RULES='*.warning=false'
export VELK_MONKEY_EVENTS="${VELK_MONKEY_EVENTS:-100000}"
export VELK_MONKEY_SEED="${VELK_MONKEY_SEED:-$(date +%s)}"
# QtTest ends any test function after 5 minutes unless told otherwise (ms).
export QTEST_FUNCTION_TIMEOUT=3600000
# QtTest's stack dump forks in a crash's signal handler, and after a crash
# that broke the heap it waits there for ever instead of ending the run.
export QTEST_DISABLE_STACK_DUMP=1
echo "monkey: $VELK_MONKEY_EVENTS events, VELK_MONKEY_SEED=$VELK_MONKEY_SEED"
# The test ends itself when one event hangs; this is the last resort.
timeout 3600 "$BUILD/test_monkey"

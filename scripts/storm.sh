#!/usr/bin/env bash
# A hostile storm on the real sound output: the sanitizer build of the program
# (build-asan/, as scripts/sanitize.sh makes it) runs under Xvfb against a
# private PulseAudio with a null sink, and is driven with xdotool at random
# moments: the caption's speech, page turns back and forward, Random, Print and
# its dialogs, clicks anywhere on the page (dots, colours, the boxes' controls),
# the darker and lighter keys, Return and Escape. Each instance takes
# VELK_STORM_EVENTS events (40) and is then quit with Ctrl+Q; VELK_STORM_RUNS
# instances (20) in all. Any sanitizer report, crash, hang or exit status but 0
# fails the run.
#
#   VELK_STORM_SEED=12345 bash scripts/storm.sh     # replay a seed
set -uo pipefail
cd "$(dirname "$0")/.."

if [ -z "${VELK_STORM_BOUNDED:-}" ]; then
  export VELK_STORM_BOUNDED=1
  exec timeout -k 15 "${VELK_STORM_TIMEOUT:-1200}" bash "$0" "$@"
fi

die() { echo "storm: $*" >&2; exit 1; }

bash scripts/deps.sh --test || die "could not install the tools"
BUILD="${SANITIZE_BUILD_DIR:-build-asan}"
source scripts/configure.sh
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  velk_configure "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELK_SANITIZE=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON || die "configure failed"
fi
cmake --build "$BUILD" --target velkdottaroo || die "build failed"
PROGRAM="$PWD/$BUILD/Velk Dot to Dot.app/Contents/MacOS/Velk Dot to Dot"

export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=xcb
export QT_LOGGING_RULES='*.warning=false'

work="$(mktemp -d)"
chmod 700 "$work"
export XDG_RUNTIME_DIR="$work"
pulse="" xvfb="" prog=""
cleanup() {
  for p in $prog $pulse $xvfb; do kill "$p" 2>/dev/null; done
  for p in $prog $pulse $xvfb; do wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

source scripts/servers.sh
start_pulse || die "no sound server"
start_x || die "no X server"

runs="${VELK_STORM_RUNS:-20}"
events="${VELK_STORM_EVENTS:-40}"
seed="${VELK_STORM_SEED:-$RANDOM}"
echo "storm: $runs instances of $events events, VELK_STORM_SEED=$seed"
RANDOM=$seed

# A point of the page window, in the window's own coordinates.
click() { xdotool mousemove $((X + $1)) $((Y + $2)) click 1 2>/dev/null; }

failed=0
for run in $(seq "$runs"); do
  log="$work/run$run.log"
  "$PROGRAM" >"$log" 2>&1 &
  prog=$!
  wid=""
  for _ in $(seq 300); do
    wid="$(xdotool search --onlyvisible --name "Velk Dottaroo" 2>/dev/null | tail -1)"
    [ -n "$wid" ] && break
    sleep 0.05
  done
  if [ -z "$wid" ]; then
    echo "storm: instance $run showed no window"; failed=1; kill "$prog"; wait "$prog"; prog=""; continue
  fi
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  for _ in $(seq "$events"); do
    case $((RANDOM % 11)) in
      0 | 1) click 730 647 ;;                 # the caption: its speech
      2) click 47 680 ;;                      # back
      3) click 120 680 ;;                     # forward
      4) click 195 680 ;;                     # Random
      5) xdotool key ctrl+p 2>/dev/null ;;    # Print, or its box when printing is off
      6 | 7) click $((10 + RANDOM % 1000)) $((25 + RANDOM % 680)) ;;
      8) xdotool key d 2>/dev/null ;;
      9) xdotool key l 2>/dev/null ;;
      10) xdotool key $([ $((RANDOM % 2)) = 0 ] && echo Return || echo Escape) 2>/dev/null ;;
    esac
    sleep "0.$(printf '%03d' $((RANDOM % 400)))"
  done
  # Whatever dialog or box is up goes, then the program is quit.
  for _ in 1 2 3; do xdotool key Escape 2>/dev/null; sleep 0.1; done
  wid="$(xdotool search --onlyvisible --name "Velk Dottaroo" 2>/dev/null | tail -1)"
  [ -n "$wid" ] && xdotool windowactivate --sync "$wid" 2>/dev/null
  xdotool key ctrl+q 2>/dev/null
  for _ in $(seq 300); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$prog" 2>/dev/null; then
    echo "storm: instance $run did not end after Ctrl+Q"; failed=1; kill -9 "$prog"
  fi
  wait "$prog"
  status=$?
  prog=""
  if grep -qE "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:" "$log"; then
    echo "storm: instance $run: sanitizer report"; cat "$log"; failed=1
  elif [ "$status" -ne 0 ]; then
    echo "storm: instance $run ended with status $status"; tail -20 "$log"; failed=1
  else
    echo "storm: instance $run: status 0"
  fi
done
if [ "$failed" -ne 0 ]; then
  echo "storm: FAIL (VELK_STORM_SEED=$seed)"
  exit 1
fi
echo "storm: PASS"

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
#   VELK_STORM_SEED=12345 VELK_STORM_FROM=7 bash scripts/storm.sh   # from its 7th instance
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
pulse="" xvfb="" bus="" prog=""
cleanup() {
  for p in $prog $pulse $xvfb $bus; do kill "$p" 2>/dev/null; done
  for p in $prog $pulse $xvfb $bus; do wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

source scripts/servers.sh
start_pulse || die "no sound server"
start_x || die "no X server"
start_bus || die "no session bus"

runs="${VELK_STORM_RUNS:-20}"
events="${VELK_STORM_EVENTS:-40}"
seed="${VELK_STORM_SEED:-$RANDOM}"
echo "storm: $runs instances of $events events, VELK_STORM_SEED=$seed"
RANDOM=$seed

# A point of the page window, in the window's own coordinates.
click() { xdotool mousemove $((X + $1)) $((Y + $2)) click 1 2>/dev/null; }

# What a program that stopped answering is doing: its visible windows and
# every thread's stack.
show_stuck() {
  for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    echo "  window: $(xdotool getwindowname "$w" 2>/dev/null)"
  done
  if ! command -v gdb >/dev/null; then
    echo "  (no gdb to show the threads' stacks: scripts/deps.sh --test installs it)"
  # grep's result alone: gdb ends with a status of its own (its timeout's, say)
  # after printing every stack.
  elif ! { timeout 60 gdb -p "$1" -batch -ex "thread apply all bt 30" 2>/dev/null || true; } | grep -E "^(Thread|#)"; then
    echo "  (gdb could not read the threads' stacks)"
  fi
  tail -20 "$log"
}

# One instance's events, drawn from the seed, a line each: what is sent, and
# the pause after it.
draw_events() {
  for _ in $(seq "$events"); do
    case $((RANDOM % 11)) in
      0 | 1) echo "click 730 647" ;;                # the caption: its speech
      2) echo "click 47 680" ;;                     # back
      3) echo "click 120 680" ;;                    # forward
      4) echo "click 195 680" ;;                    # Random
      5) echo "key ctrl+p" ;;                       # Print, or its box when printing is off
      6 | 7) echo "click $((10 + RANDOM % 1000)) $((25 + RANDOM % 680))" ;;
      8) echo "key d" ;;
      9) echo "key l" ;;
      10) if ((RANDOM % 2)); then echo "key Escape"; else echo "key Return"; fi ;;
    esac
    printf '0.%03d\n' $((RANDOM % 400))
  done
}

# VELK_STORM_FROM=N replays a seed from its Nth instance: the earlier ones only
# draw their events.
from="${VELK_STORM_FROM:-1}"
failed=0
for run in $(seq "$runs"); do
  draw_events >"$work/run$run.events"
  [ "$run" -lt "$from" ] && continue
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
    echo "storm: instance $run showed no window; its threads:"; failed=1
    show_stuck "$prog"; kill -9 "$prog"; wait "$prog"; prog=""; continue
  fi
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  while read -r what a b && read -r pause; do
    case $what in
      click) click "$a" "$b" ;;
      key) xdotool key "$a" 2>/dev/null ;;
    esac
    sleep "$pause"
  done <"$work/run$run.events"
  # Whatever dialog is up goes, then the program is quit. There is no window
  # manager to hand the focus back when a dialog or box closes, so the keys are
  # sent where a desktop would have put it: the window on top, then the page.
  for _ in 1 2 3; do
    top="$(xdotool search --onlyvisible --pid "$prog" 2>/dev/null | tail -1)"
    [ -n "$top" ] && xdotool windowfocus --sync "$top" 2>/dev/null
    xdotool key Escape 2>/dev/null
    sleep 0.1
  done
  # A key pressed just as a page turns can reach the window that goes, so Ctrl+Q
  # is pressed again, up to three times, 10 s apart.
  for press in 1 2 3; do
    wid="$(xdotool search --onlyvisible --name "Velk Dottaroo" 2>/dev/null | tail -1)"
    [ -n "$wid" ] && xdotool windowfocus --sync "$wid" 2>/dev/null
    xdotool key ctrl+q 2>/dev/null
    for _ in $(seq 100); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$prog" 2>/dev/null || break
  done
  [ "$press" -gt 1 ] && echo "storm: instance $run: Ctrl+Q pressed $press times"
  if kill -0 "$prog" 2>/dev/null; then
    echo "storm: instance $run did not end after Ctrl+Q; its windows and threads:"; failed=1
    show_stuck "$prog"; kill -9 "$prog"
    echo "storm: instance $run's events:"; paste -d' ' - - <"$work/run$run.events"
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

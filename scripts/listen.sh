#!/usr/bin/env bash
# Listens to the real program as a user hears it. A private PulseAudio with a
# null sink and a private X server (Xvfb) are started; the release program in
# build/ is driven with xdotool as a user clicks and types, while the sink's
# monitor is recorded with parec; tests/listen_levels.cpp then measures each
# event's time window in the recording. The checks each end in a PASS or FAIL
# line; each is in scripts/listen/ under its own name, its opening comment
# saying what it holds the program to:
#
#   sounds    every sound of page 1 and its boxes heard in its own window
#   quit      20 runs ended with Ctrl+Q while a sound plays: status 0 each
#   menu      Quit chosen in the File menu during the random page's wait
#   stuck     a sound server that stops answering in four ways: the random
#             page still turns and Ctrl+Q ends the run within 1 s
#   idle      the program and the server idle for 60 s, and the first sound
#             after idle as soon as during play
#
# Starting, driving and ending the program is scripts/listen/program.sh; the
# recording and its events, scripts/listen/recording.sh; the servers,
# scripts/servers.sh.
#
# What a sound server that dies or comes back, a sink held at a long latency, a
# server slow to answer or a suspended sink do to a sound is heard whole,
# frame by frame, by test_systemaudio's cases under ctest, on the same devices.
#
#   bash scripts/listen.sh                        # all five
#   VELK_LISTEN_CHECKS="sounds stuck" bash scripts/listen.sh
#   VELK_LISTEN_KEEP=1 bash scripts/listen.sh     # keep the recordings and logs
#   LISTEN_BUILD_DIR=/tmp/mine bash scripts/listen.sh   # another build tree than build/
#   VELK_SOUND_SERVER=pipewire bash scripts/listen.sh   # on PipeWire's PulseAudio service
#     (needs pipewire, pipewire-pulse and wireplumber, which CI does not install)
#
# The whole run is bounded (VELK_LISTEN_TIMEOUT seconds, 900 by default); each
# program run and each tool call has its own bound too.
set -uo pipefail
cd "$(dirname "$0")/.."

if [ -z "${VELK_LISTEN_BOUNDED:-}" ]; then
  export VELK_LISTEN_BOUNDED=1
  exec timeout -k 15 "${VELK_LISTEN_TIMEOUT:-900}" bash "$0" "$@"
fi

die() { echo "listen: $*" >&2; exit 1; }

bash scripts/deps.sh --test || die "could not install the tools"
BUILD="${LISTEN_BUILD_DIR:-build}"
case "$BUILD" in /*) ;; *) BUILD="$PWD/$BUILD" ;; esac
source scripts/configure.sh
# The analysis tool is one of the tests' programs.
velk_configure "$BUILD" -DBUILD_TESTING=ON || die "configure failed"
cmake --build "$BUILD" --target velkdottaroo listen_levels || die "build failed"
PROGRAM="$BUILD/Velk Dot to Dot.app/Contents/MacOS/Velk Dot to Dot"
LEVELS="$BUILD/listen_levels"

work="$(mktemp -d)"
chmod 700 "$work"
export XDG_RUNTIME_DIR="$work"
# No client may start a server of its own while the test has stopped this one.
echo "autospawn = no" >"$work/client.conf"
export PULSE_CLIENTCONFIG="$work/client.conf"
export QT_QPA_PLATFORM=xcb
export QT_LOGGING_RULES='*.warning=false'

pulse="" xvfb="" bus="" prog="" rec="" deaf=""
cleanup() {
  [ -n "$pulse" ] && kill -CONT "$pulse" 2>/dev/null
  for p in $prog $rec $pulse $pipewire_pids $xvfb $bus $deaf; do kill "$p" 2>/dev/null; done
  for p in $prog $rec $pulse $pipewire_pids $xvfb $bus $deaf; do wait "$p" 2>/dev/null; done
  if [ -n "${VELK_LISTEN_KEEP:-}" ]; then echo "listen: recordings and logs kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'echo "listen: stopped (time limit?)" >&2; exit 124' TERM INT

source scripts/servers.sh
source scripts/listen/recording.sh
source scripts/listen/program.sh
for check in sounds quit menu stuck idle; do source "scripts/listen/$check.sh"; done

# The bus first: PipeWire's session manager looks for one.
start_bus || die "no session bus"
start_pulse || die "no sound server"
start_x || die "no X server"
failures=0
for check in ${VELK_LISTEN_CHECKS:-sounds quit menu stuck idle}; do
  echo "=== listen: $check"
  if "check_$check"; then
    echo "listen: PASS $check"
  else
    echo "listen: FAIL $check"
    failures=$((failures + 1))
  fi
  # Whatever a failed check left running ends here.
  kill_program
  stop_rec
  [ -n "$pulse" ] || start_pulse || die "no sound server"
done
echo "listen: $failures check(s) failed"
[ "$failures" -eq 0 ]

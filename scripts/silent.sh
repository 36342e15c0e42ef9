#!/usr/bin/env bash
# The test suite makes no sound, even on a machine with a sound server. A
# private PulseAudio with a null sink is started and every client is pointed at
# it (PULSE_SERVER); its sink's monitor is recorded with parec during a whole
# ctest run in build/, and the run fails when the recording's largest sample
# reaches -50 dBFS, when the recording does not cover the run, or when the
# suite fails. Further arguments go to ctest:
#
#   bash scripts/silent.sh            # the whole suite, as scripts/test.sh runs it
#   bash scripts/silent.sh -j3 -R page
#   VELK_SILENT_KEEP=1 bash scripts/silent.sh   # keep the recording and logs
set -uo pipefail
cd "$(dirname "$0")/.."

die() { echo "silent: $*" >&2; exit 1; }

bash scripts/deps.sh --test || die "could not install the tools"
bash scripts/build.sh || die "build failed"
LEVELS="$PWD/build/listen_levels"
LIMIT_DB=-50

work="$(mktemp -d)"
chmod 700 "$work"
export XDG_RUNTIME_DIR="$work"
# Every sound a test makes goes to the private server and nowhere else.
export PULSE_SERVER="unix:$work/pulse/native"
echo "autospawn = no" >"$work/client.conf"
export PULSE_CLIENTCONFIG="$work/client.conf"

pulse="" rec=""
cleanup() {
  for p in $rec $pulse; do kill "$p" 2>/dev/null; done
  for p in $rec $pulse; do wait "$p" 2>/dev/null; done
  if [ -n "${VELK_SILENT_KEEP:-}" ]; then echo "silent: recording and logs kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

source scripts/servers.sh
start_pulse || die "no sound server"

# The recording holds the sink's own format, every channel, so that no sound is
# mixed down or resampled below the limit.
parec -d nul.monitor --file-format=wav --format=s16le --rate=44100 --channels=2 --latency-msec=100 \
  "$work/suite.wav" 2>"$work/parec.log" &
rec=$!
recording() { [ "$(stat -c %s "$work/suite.wav" 2>/dev/null || echo 0)" -gt 44 ]; }
wait_until 10 recording || { cat "$work/parec.log" >&2; die "the recording did not start"; }

start=$SECONDS
QT_QPA_PLATFORM=offscreen timeout 1800 ctest --test-dir build --output-on-failure -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}" "$@"
suite=$?
elapsed=$((SECONDS - start))
# What the server still plays when the suite ends is heard too.
sleep 1
kill -INT "$rec" 2>/dev/null
wait "$rec" 2>/dev/null
rec=""

result="$("$LEVELS" "$work/suite.wav" --peak "$LIMIT_DB")"
loud=$?
echo "silent: $result (the suite took $elapsed s; the limit is $LIMIT_DB dBFS)"
[ "$loud" -le 1 ] || die "the recording cannot be read"
recorded=$(awk -v s="$result" 'BEGIN { split(s, f, " "); print int(f[2]) }')
[ "$recorded" -ge "$elapsed" ] || die "the recording holds $recorded s of a $elapsed s run"
[ "$suite" -eq 0 ] || die "the suite failed with a sound server present"
[ "$loud" -eq 0 ] || die "the suite made a sound"
echo "silent: PASS"

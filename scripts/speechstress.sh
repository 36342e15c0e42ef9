#!/usr/bin/env bash
# The speech on a real sound output: starts a private PulseAudio with a null
# sink, and runs the speech stress test (tests/test_speechstress.cpp) from the
# sanitizer build under a real X server. Boxes cut the caption's speech short at
# random moments (VELK_SPEECH_CUTS times, 500 by default); any crash or
# sanitizer report fails the run.
#
#   VELK_SPEECH_SEED=12345 bash scripts/speechstress.sh     # replay a seed
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --test

BUILD="${SANITIZE_BUILD_DIR:-build-asan}"
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
source scripts/configure.sh
# The tree scripts/sanitize.sh configures, when it has not yet been.
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  velk_configure "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELK_SANITIZE=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
fi
cmake --build "$BUILD" --target test_speechstress

runtime="$(mktemp -d)"
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
# Runs as root in CI containers; PulseAudio only warns about that.
pulseaudio -n --daemonize=no --exit-idle-time=-1 \
  --load="module-null-sink sink_name=nul" --load=module-native-protocol-unix --load=module-always-sink \
  >"$runtime/pulse.log" 2>&1 &
pulse=$!
cleanup() { kill "$pulse" 2>/dev/null || true; wait "$pulse" 2>/dev/null || true; rm -rf "$runtime"; }
trap cleanup EXIT
for _ in $(seq 50); do
  pactl info >/dev/null 2>&1 && break
  sleep 0.2
done
pactl info >/dev/null || { cat "$runtime/pulse.log"; echo "speechstress: no sound server" >&2; exit 1; }

export VELK_SPEECH_CUTS="${VELK_SPEECH_CUTS:-500}"
export QTEST_FUNCTION_TIMEOUT=3600000
# QtTest's stack dump forks in a crash's signal handler, and after a crash
# that broke the heap it waits there for ever instead of ending the run.
export QTEST_DISABLE_STACK_DUMP=1
export QT_LOGGING_RULES='*.warning=false'
unset QT_QPA_PLATFORM
# The test skips without an audio output; here one must be found.
out="$runtime/stress.log"
status=0
# A session bus of its own, as a desktop has (see scripts/servers.sh).
timeout 3000 dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" "$BUILD/test_speechstress" 2>&1 | tee "$out" ||
  status=$?
grep -q "SKIP" "$out" && { echo "speechstress: the sound server was not found" >&2; exit 1; }
if [ "$status" -ne 0 ] || ! grep -q "^PASS   : TestSpeechStress::boxesCutSpeechShortAtRandomMoments" "$out"; then
  seed=$(grep -o "VELK_SPEECH_SEED=[0-9]*" "$out" | head -1 || true)
  echo "speechstress: FAIL with status $status${seed:+ ($seed)}"
  exit 1
fi
echo "speechstress: PASS"

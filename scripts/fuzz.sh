#!/usr/bin/env bash
# Builds the fuzzers with clang into build-fuzz/ and runs each one for a bounded
# time (FUZZ_SECONDS, 60 by default) on its committed seed corpus, all at once.
# Any crash, leak, time-out or sanitizer report fails the run; the input that
# caused it is left in build-fuzz/artifacts/.
#
# Each fuzzer's longest input lies above the size limits its reader enforces,
# and its corpus holds seeds at and just beyond each limit:
#   fuzz_wav       sounds of 8 MB at most: up to 9 MB raw, and any length in the
#                  harness's compact form (see fuzz/fuzz_wav.cpp)
#   fuzz_volume    members declaring 64 MB at most: a deflated member that big
#                  takes about 65 KB
#   fuzz_pict      pictures of 8192 pixels a side and 4096 x 4096 pixels at most:
#                  a packed picture that big takes about 270 KB
#   fuzz_pagedata  400 elements of a kind at most: a page that lists them all
#                  takes about 70 KB
#
#   bash scripts/fuzz.sh                 # every target, 60 s each
#   FUZZ_SECONDS=600 bash scripts/fuzz.sh fuzz_pict
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --test

BUILD="${FUZZ_BUILD_DIR:-build-fuzz}"
SECONDS_EACH="${FUZZ_SECONDS:-60}"
TARGETS=("$@")
[ ${#TARGETS[@]} -eq 0 ] && TARGETS=(fuzz_volume fuzz_pict fuzz_pagedata fuzz_wav)
declare -A MAX_LEN=(
  [fuzz_wav]=$((9 * 1024 * 1024))
  [fuzz_volume]=$((256 * 1024))
  [fuzz_pict]=$((1024 * 1024))
  [fuzz_pagedata]=$((256 * 1024))
)

source scripts/configure.sh
velk_configure "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DVELK_FUZZ=ON
cmake --build "$BUILD" --target "${TARGETS[@]}"

# The committed corpus only seeds the run: what the fuzzer learns goes to a
# working corpus in the build folder.
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
mkdir -p "$BUILD/artifacts"
pids=()
for t in "${TARGETS[@]}"; do
  seeds="fuzz/corpus/${t#fuzz_}"
  work="$BUILD/corpus/${t#fuzz_}"
  mkdir -p "$work"
  extra=()
  [ -f "fuzz/${t#fuzz_}.dict" ] && extra+=("-dict=fuzz/${t#fuzz_}.dict")
  [ -n "${MAX_LEN[$t]:-}" ] && extra+=("-max_len=${MAX_LEN[$t]}")
  # An input at a size limit takes far longer than a small one: without this
  # the run would spend nearly all its time on the few seeds at the limits.
  extra+=("-entropic_scale_per_exec_time=1")
  "$BUILD/fuzz/$t" "$work" "$seeds" "${extra[@]}" \
    -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -detect_leaks=1 \
    -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/$t-" >"$BUILD/$t.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!TARGETS[@]}"; do
  t="${TARGETS[$i]}"
  if wait "${pids[$i]}"; then
    echo "$t: no fault in ${SECONDS_EACH} s ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$BUILD/$t.log" | grep -o '[0-9]*$') runs)"
  else
    echo "$t: FAULT FOUND (log: $BUILD/$t.log)"
    grep -E -A40 'ERROR: |runtime error|SUMMARY' "$BUILD/$t.log" | head -80 || tail -40 "$BUILD/$t.log"
    status=1
  fi
done
exit $status

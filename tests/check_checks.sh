#!/usr/bin/env bash
# The checks that say whether the project is sound, each held to a small tree
# of its own: it must pass the sound tree and refuse the one with a fault
# planted in it, naming the fault. A check that passes everything, or refuses
# everything, fails here.
#
#     check_checks.sh SOURCE_DIR
#
# The split suites' rows check (cmake/check_split_test.cmake), the layer check
# (tests/check_layers.sh) and CI's script (.ci/run), whose steps are stand-ins.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 SOURCE_DIR" >&2; exit 2; }
source_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
# expect pass|refuse WHAT PATTERN COMMAND...: COMMAND must end with status 0
# (pass) or another (refuse), and a line of what it prints match PATTERN.
expect() {
  local want=$1 what=$2 pattern=$3 status=0 out
  shift 3
  out=$("$@" 2>&1) || status=$?
  if { [ "$want" = pass ] && [ "$status" -ne 0 ]; } || { [ "$want" = refuse ] && [ "$status" -eq 0 ]; }; then
    echo "FAIL: $what: status $status, where the check should $want it; it printed:" >&2
  elif ! grep -qE -- "$pattern" <<<"$out"; then
    echo "FAIL: $what: no line matches \"$pattern\"; it printed:" >&2
  else
    echo "ok: $what"
    return 0
  fi
  sed 's/^/    /' <<<"$out" >&2
  failures=$((failures + 1))
}

# ---- the split suites' rows: a stand-in suite with a function of rows ----
suite="$work/suite"
cat >"$suite" <<'EOF'
#!/bin/sh
case "$1" in
  -functions) printf 'whole()\nbyRows()\n' ;;
  -datatags) printf 'TestStub whole\nTestStub byRows first row\nTestStub byRows second, row\n' ;;
  *) exit 1 ;;
esac
EOF
chmod +x "$suite"
split_check() {
  printf '%s\n' "$@" >"$work/cases"
  cmake -DSUITE="$suite" -DCASES="$work/cases" -P "$source_dir/cmake/check_split_test.cmake"
}
expect pass "split suite: every function and row has an entry" '' \
  split_check whole "byRows:first row" "byRows:second, row"
expect refuse "split suite: a row without an entry" 'byRows:second, row' \
  split_check whole "byRows:first row"
expect refuse "split suite: a function without an entry" '^ +whole$' \
  split_check "byRows:first row" "byRows:second, row"

# ---- the layers: low, then mid, which uses low, then top, which uses mid only ----
layers() {
  local tree=$1
  shift
  bash "$source_dir/tests/check_layers.sh" "$tree" low= mid=low top=mid "$@"
}
sound="$work/layers/sound"
mkdir -p "$sound/low" "$sound/mid" "$sound/top"
echo '#include "low/a.h"' >"$sound/low/a.cpp"
echo '#include "low/a.h"' >"$sound/mid/b.h"
echo '#include "mid/b.h"' >"$sound/top/c.cpp"
echo '#include "top/c.h"' >"$sound/main.cpp"
unused="$work/layers/unused"
cp -r "$sound" "$unused"
echo '#include "low/a.h"' >>"$unused/top/c.cpp"
empty="$work/layers/empty"
mkdir -p "$empty/low"
echo 'int a;' >"$empty/low/a.cpp"
expect pass "layers: each includes its own layer or one it uses" 'includes keep to the layers' layers "$sound"
expect refuse "layers: a layer includes one it does not use" 'FAIL: 1 of 5 includes' layers "$unused"
expect refuse "layers: a scan that finds no include" 'no include found' layers "$empty"

# ---- CI's script, on a tree whose steps are stand-ins ----
ci="$work/ci"
mkdir -p "$ci/.ci" "$ci/scripts" "$ci/build"
cp "$source_dir/.ci/run" "$ci/.ci/run"
for stand_in in scripts/test.sh scripts/silent.sh scripts/sanitize.sh scripts/monkey.sh scripts/speechstress.sh \
  scripts/storm.sh scripts/listen.sh scripts/fuzz.sh build/test_pageturns; do
  # Each ends with status 3 when FAILING names it.
  printf '#!/usr/bin/env bash\n[ "${FAILING:-}" != %s ] || exit 3\n' "$stand_in" >"$ci/$stand_in"
  chmod +x "$ci/$stand_in"
done
# What the log ends with is what a reader sees first.
last_line() {
  local out status=0
  out=$("$@" 2>&1) || status=$?
  tail -n 1 <<<"$out"
  return "$status"
}
expect pass "CI: every step passes" '^ci: passed' last_line bash "$ci/.ci/run"
expect refuse "CI: a step fails" '^ci: bash scripts/storm.sh failed with status 3 ' \
  last_line env FAILING=scripts/storm.sh bash "$ci/.ci/run"
expect refuse "CI: the long runs fail" '^ci: the long runs failed with status 3 ' \
  last_line env FAILING=build/test_pageturns bash "$ci/.ci/run"

if [ "$failures" -gt 0 ]; then
  echo "FAIL: $failures of the checks took a tree wrongly" >&2
  exit 1
fi
echo "every check takes the sound tree and refuses the planted fault"

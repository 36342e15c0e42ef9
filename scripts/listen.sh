#!/usr/bin/env bash
# Listens to the real program as a user hears it. A private PulseAudio with a
# null sink and a private X server (Xvfb) are started; the release program in
# build/ is driven with xdotool as a user clicks and types, while the sink's
# monitor is recorded with parec; tests/listen_levels.cpp then measures each
# event's time window in the recording. The checks each end in a PASS or FAIL
# line:
#
#   sounds    the launch tone, page 1's caption spoken 10 times, the page sounds 20 times
#             (forward and back in turn), a run of dot tones, the chime at the
#             end of page 1's puzzle, and the speech of the colour circle's,
#             the darker and lighter keys' and the printing-off boxes: every
#             one must be heard in its own window
#   quit      20 runs that play many sounds and end with Ctrl+Q: status 0 each
#   menu      the File menu opened with the mouse during the random page's
#             wait for its sound, and Quit chosen in it, ends the run (status 0)
#   stuck     a sound server that stops answering: frozen while speech plays,
#             its sink suspended, frozen before the program starts, and a
#             socket that accepts and never answers; each time the random
#             page turns after its sound's length and Ctrl+Q ends the run
#             with status 0 within 1 s
#   idle      the program idle for 60 s: it and the sound server each use
#             under 0.2 % of a core and are woken under 5 times a second, and
#             the first sound after idle (a page sound, a dot's tone) starts
#             within 30 ms of when the same sound starts during play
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

# ---------------------------------------------------------------- servers

source scripts/servers.sh

# ---------------------------------------------------------------- time and the recording

# Microseconds since the epoch.
now_us() { local t=$EPOCHREALTIME; echo $((10#${t/./})); }

# start_rec NAME [exact|held]: records the sink's monitor into $work/NAME.wav,
# at 16 kHz mono for the levels; exact: as the sink holds it (44.1 kHz stereo,
# the program's and its sounds' rate) to compare frame by frame with a sound;
# held: the same at parec's default latency, which holds the sink at a long
# latency as players and recorders do. The first sample's time is found from
# how much the file holds when it first grows.
start_rec() {
  rec_file="$work/$1.wav"
  : >"$work/$1.events"
  rec_events="$work/$1.events"
  local format=(--rate=16000 --channels=1) latency=(--latency-msec=20) bytes=32000
  case "${2:-}" in
    exact) format=(--rate=44100 --channels=2) bytes=176400 ;;
    held) format=(--rate=44100 --channels=2) latency=() bytes=176400 ;;
  esac
  parec -d nul.monitor --file-format=wav "${format[@]}" "${latency[@]}" "$rec_file" \
    2>>"$work/parec.log" &
  rec=$!
  local size
  for _ in $(seq 500); do
    size=$(stat -c %s "$rec_file" 2>/dev/null || echo 0)
    if [ "$size" -gt 44 ]; then
      rec_t0=$(($(now_us) - (size - 44) * 1000000 / bytes))
      return 0
    fi
    sleep 0.01
  done
  echo "listen: the recording did not start" >&2
  return 1
}

stop_rec() {
  [ -n "$rec" ] || return 0
  kill -INT "$rec" 2>/dev/null
  wait "$rec" 2>/dev/null
  rec=""
}

# event NAME SECONDS COMMAND...: runs COMMAND and gives the event a window of
# SECONDS (one decimal: 2.5, 3.0) from then, logged for the analysis; returns
# when the window is over. The window opens 0.1 s early and closes 0.2 s early,
# for the recording's clock and the next event's.
event() {
  local name="$1" span="$2"
  shift 2
  event_window "$name" -0.1 "$(awk -v d="$span" 'BEGIN { print d - 0.2 }')" "$span" "$@"
}

# event_window NAME FROM TO SECONDS COMMAND...: as event, with the window from
# FROM to TO seconds after COMMAND starts.
event_window() {
  local name="$1" from="$2" to="$3" span="$4"
  shift 4
  local start_us=$(now_us)
  "$@"
  awk -v s="$((start_us - rec_t0))" -v f="$from" -v t="$to" -v n="$name" \
    'BEGIN { printf "%s %.3f %.3f\n", n, s / 1e6 + f, s / 1e6 + t }' >>"$rec_events"
  sleep_until $((start_us + 10#${span/./} * 100000))
}

sleep_until() {
  local left=$(($1 - $(now_us)))
  [ "$left" -gt 0 ] && sleep "$(printf '%d.%06d' $((left / 1000000)) $((left % 1000000)))"
  return 0
}

# ---------------------------------------------------------------- the program

xdo() { timeout 10 xdotool "$@"; }

start_program() {
  "$PROGRAM" >"$work/program-$1.log" 2>&1 &
  prog=$!
  page_window >/dev/null || { echo "listen: no page window (run $1)" >&2; return 1; }
}

# The page window in front (the newest, while a turn briefly shows two).
page_window() { xdo search --sync --onlyvisible --name '^Velk Dottaroo$' | tail -1; }

# Sets OX, OY: the screen position of the page's content (below its menu bar),
# and MX, MY: the middle of the menu bar's "File" title.
page_origin() {
  local w X Y WIDTH HEIGHT
  w=$(page_window) || return 1
  eval "$(xdo getwindowgeometry --shell "$w" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
  OX=$X
  OY=$((Y + HEIGHT - 685))
  MX=$((X + 20))
  MY=$((Y + (HEIGHT - 685) / 2))
}

# click X Y: a click at a point of the page's content.
click() {
  page_origin || return 1
  xdo mousemove $((OX + $1)) $((OY + $2)) click 1
}

click_caption() { click 760 630; }
click_forward() { click 121 662; }
click_back() { click 47 662; }
click_random() { click 195 662; }
# Page 1's dots, window coordinates of their boxes (13 x 13) from the page's data.
mapfile -t DOTS < <(awk '/"dots"/ { on = 1; next } on && /\]/ { exit }
  on { gsub(/[^0-9,]/, ""); split($0, v, ","); print v[1] + 6, v[2] + 6 }' pages/page-001.json)
click_dot() { click ${DOTS[$1]}; }

key() {
  local w
  w=$(page_window) || return 1
  xdo windowfocus --sync "$w"
  xdo key "$1"
}

# The one box shown (a frameless window of the boxes' sizes), clicked at OK.
dismiss_box() {
  local w X Y WIDTH HEIGHT ok
  for w in $(xdo search --onlyvisible --name '^$'); do
    eval "$(xdo getwindowgeometry --shell "$w" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    case "${WIDTH}x$HEIGHT" in
      390x142) ok="257 102" ;;   # the colour circle's and the print boxes
      420x142) ok="266 103" ;;   # the darker key's
      430x141) ok="275 97" ;;    # the lighter key's
      *) continue ;;
    esac
    set -- $ok
    xdo mousemove $((X + $1)) $((Y + $2)) click 1
    return 0
  done
  echo "listen: no box to dismiss" >&2
  return 1
}

# wait_exit SECONDS: the program's exit status, or 255 while it is still
# running after SECONDS.
wait_exit() {
  local status
  for _ in $(seq $(($1 * 10))); do
    kill -0 "$prog" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$prog" 2>/dev/null && return 255
  wait "$prog"
  status=$?
  prog=""
  return $status
}

kill_program() {
  [ -n "$prog" ] || return 0
  kill -9 "$prog" 2>/dev/null
  wait "$prog" 2>/dev/null
  prog=""
}

# Ctrl+Q to the page in front: the program's exit status, or 255 when it still
# runs (it is then killed). A key pressed just as a page turns can reach the
# window that goes (there is no window manager to hand the focus on), so it is
# pressed again, up to three times, 3 s apart; quit_presses tells how many.
quit_program() {
  local status
  for quit_presses in 1 2 3; do
    key ctrl+q
    wait_exit 3
    status=$?
    [ "$status" -eq 255 ] || return "$status"
  done
  kill_program
  return 255
}

# The last lines the program wrote, after a run that did not end well.
program_tail() { tail -n 5 "$work/program-$1.log" | sed 's/^/    | /'; }

# ---------------------------------------------------------------- the checks

# start_marked RUN: start_program RUN, saying in $started whether it started.
start_marked() { start_program "$1" && started=yes; }

check_sounds() {
  local i status missing=0
  start_rec sounds || return 1
  # Page 1's first opening asks for a click tone; it is heard once the
  # synthesiser and its sound font have loaded, just after the start.
  started=no
  event_window launch-tone -0.1 2.0 2.0 start_marked sounds
  [ "$started" = yes ] || return 1
  for i in $(seq 10); do event "caption-$i" 3.0 click_caption; done
  for i in $(seq 10); do
    event "page-forward-$i" 2.5 click_forward
    event "page-back-$i" 2.5 click_back
  done
  # The same dot again and again: a tone each time and no line.
  for i in $(seq 6); do event "dot-tone-$i" 1.5 click_dot 0; done
  # Page 1's puzzle: dot 0 is the open pair's first dot; 1, then 1-2, 2-3, ... 24-25.
  click_dot 1
  for i in $(seq 1 24); do
    sleep 0.1
    [ "$i" -lt 24 ] || break
    click_dot "$i"
    sleep 0.1
    click_dot $((i + 1))
  done
  click_dot 24
  sleep 0.1
  # The last line: its signal note and tone end within a second; the colouring
  # page and its chime (1.6 s) follow 750 ms after the click.
  event_window chime 1.2 2.5 3.0 click_dot 25
  # The colouring page is wider: its palette shows.
  if [ "$(xdo getwindowgeometry --shell "$(page_window)" | sed -n 's/^WIDTH=//p')" != 895 ]; then
    echo "sounds: page 1 did not become a colouring page"
    missing=1
  fi
  sleep 1
  event colour-circle-box 5.0 click 857 650
  dismiss_box || missing=1
  sleep 0.5
  event darker-box 5.0 click 829 631
  dismiss_box || missing=1
  sleep 0.5
  event lighter-box 6.0 click 885 631
  dismiss_box || missing=1
  sleep 0.5
  event printing-off-box 5.5 key ctrl+p
  dismiss_box || missing=1
  sleep 0.5
  # The title's speech cut short by the colour circle's box: past the end the
  # title would have had, the box's own speech is heard.
  for i in 1 2 3; do
    event_window "box-cuts-title-$i" 2.0 3.5 5.0 caption_then_box
    dismiss_box || missing=1
    sleep 0.5
  done
  stop_rec
  quit_program
  status=$?
  echo "sounds: the run ended with status $status"
  [ "$status" -eq 0 ] || program_tail sounds
  "$LEVELS" "$rec_file" "$rec_events" -60 && [ "$missing" -eq 0 ] && [ "$status" -eq 0 ]
}

caption_then_box() {
  click_caption
  sleep 0.4
  click 857 650
}

check_quit() {
  local run runs=${VELK_LISTEN_QUITS:-20} status failed=0 statuses="" last
  for run in $(seq "$runs"); do
    start_program "quit-$run" || { failed=$((failed + 1)); continue; }
    sleep 0.3
    # Ten page turns and three captions, the sounds overlapping.
    for turn in click_forward click_caption click_forward click_back click_forward click_caption \
                click_back click_forward click_back click_caption click_forward click_back; do
      "$turn"
      sleep 0.25
    done
    # Ctrl+Q while a sound still plays: in turn the random page's sound (during
    # its wait, at its end or just after it), a page sound, or the caption's speech.
    case $((run % 3)) in
      0) click_random; sleep "0.$((2 + run % 8))$((run % 7))" ;;
      1) click_forward; sleep "0.$((1 + run % 4))" ;;
      2) click_caption; sleep "0.$((5 + run % 5))" ;;
    esac
    quit_program
    status=$?
    statuses+=" $status"
    [ "$quit_presses" -eq 1 ] || statuses+="($quit_presses presses)"
    if [ "$status" -ne 0 ]; then
      failed=$((failed + 1))
      echo "quit: run $run ended with status $status; the program's last lines:"
      program_tail "quit-$run"
    fi
  done
  echo "quit: exit statuses of the $runs runs:$statuses"
  echo "quit: $((runs - failed)) of $runs ended with status 0"
  [ "$failed" -eq 0 ]
}

# menu_popup BEFORE: the window that has appeared since the list BEFORE (the
# menu's popup), or nothing.
menu_popup() {
  local w
  for w in $(comm -13 <(echo "$1") <(xdo search --onlyvisible --name '.*' | sort)); do
    # Not a page window (835 or 895 wide) that a turn has opened meanwhile.
    case "$(xdo getwindowgeometry --shell "$w" | sed -n 's/^WIDTH=//p')" in
      835 | 895) ;;
      *) echo "$w"; return ;;
    esac
  done
}

check_menu() {
  local before w popup X Y WIDTH HEIGHT start status opened=no
  start_program menu || return 1
  sleep 1
  # First without the wait: the click on "File" opens the menu, Escape closes it.
  page_origin
  before=$(xdo search --onlyvisible --name '.*' | sort)
  xdo mousemove "$MX" "$MY" click 1
  sleep 0.3
  popup=$(menu_popup "$before")
  if [ -z "$popup" ]; then
    echo "menu: a click on File does not open the menu even without the wait; the check cannot run"
    return 1
  fi
  xdo key Escape
  sleep 0.3
  # Now during the random page's wait for its sound.
  before=$(xdo search --onlyvisible --name '.*' | sort)
  start=$(now_us)
  click_random
  sleep 0.1
  xdo mousemove "$MX" "$MY" click 1
  # Looked for as soon as it may be there: the random sound lasts 1.05 s, and
  # Quit must be chosen before its page turns.
  local i
  for i in $(seq 12); do
    popup=$(menu_popup "$before")
    [ -n "$popup" ] && break
    sleep 0.05
  done
  if [ -n "$popup" ]; then
    eval "$(xdo getwindowgeometry --shell "$popup" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    opened=yes
    # Quit is the menu's last item.
    xdo mousemove $((X + 30)) $((Y + HEIGHT - 12)) click 1
  fi
  echo "menu: the File menu opened during the wait: $opened (checked $((($(now_us) - start) / 1000)) ms after Random was clicked; its sound lasts 1050 ms)"
  wait_exit 5
  status=$?
  if [ "$status" -eq 255 ]; then
    echo "menu: the program was still running 5 s later: Quit was not chosen"
    quit_program
    echo "menu: Ctrl+Q then ended it with status $?"
    return 1
  fi
  echo "menu: the run ended with status $status"
  [ "$opened" = yes ] && [ "$status" -eq 0 ]
}

# heard_at LEVELS EVENT: how far into its window the event was first heard, in
# seconds, from listen_levels' table LEVELS; nothing when it was not heard.
heard_at() { awk -v e="$2" '$1 == e && $NF == "heard" { print $(NF - 1) }' "$1"; }

# A new page window in front of OLD within SECONDS: its id, or nothing.
new_page_window() {
  local old=$1 w
  for _ in $(seq $(($2 * 20))); do
    w=$(xdo search --onlyvisible --name '^Velk Dottaroo$' | tail -1)
    [ -n "$w" ] && [ "$w" != "$old" ] && { echo "$w"; return 0; }
    sleep 0.05
  done
  return 1
}

# quit_timed: Ctrl+Q to the page in front, pressed again (up to three times,
# 3 s apart) only when a press reached no window; sets quit_ms, the time from
# the last press to the end of the run, and returns its status (255: it never
# ended, and was killed).
quit_timed() {
  local press_us status
  for quit_presses in 1 2 3; do
    press_us=$(now_us)
    key ctrl+q
    for _ in $(seq 60); do
      kill -0 "$prog" 2>/dev/null || break
      sleep 0.05
    done
    if ! kill -0 "$prog" 2>/dev/null; then
      quit_ms=$((($(now_us) - press_us) / 1000))
      wait "$prog"
      status=$?
      prog=""
      return $status
    fi
  done
  quit_ms=-1
  kill_program
  return 255
}

# A Unix socket that takes every connection and never says a word.
start_deaf_server() {
  python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(16)
held = []
while True:
    held.append(s.accept()[0])
' "$work/deaf" &
  deaf=$!
  wait_until 5 test -S "$work/deaf"
}

stuck_case() {
  local how=$1 w0 w start turn_ms status
  case "$how" in
    frozen-at-start)
      kill -STOP "$pulse"
      start_program "stuck-$how" || return 1
      ;;
    deaf)
      start_deaf_server || { echo "stuck: $how: no socket"; return 1; }
      PULSE_SERVER="unix:$work/deaf" start_program "stuck-$how" || return 1
      ;;
    *)
      start_program "stuck-$how" || return 1
      sleep 1.5
      click_caption
      sleep 0.3
      if [ "$how" = frozen ]; then kill -STOP "$pulse"; else pactl suspend-sink nul 1; fi
      ;;
  esac
  sleep 0.5
  w0=$(page_window)
  start=$(now_us)
  click_random
  if w=$(new_page_window "$w0" 10); then
    turn_ms=$((($(now_us) - start) / 1000))
  else
    turn_ms=-1
  fi
  sleep 0.5
  quit_timed
  status=$?
  echo "stuck: $how: the random page turned after $turn_ms ms (its sound lasts 1050 ms);" \
    "Ctrl+Q ended the run in $quit_ms ms with status $status ($quit_presses press(es))"
  [ "$status" -eq 0 ] || program_tail "stuck-$how"
  kill -CONT "$pulse" 2>/dev/null
  pactl suspend-sink nul 0 2>/dev/null
  if [ -n "$deaf" ]; then kill "$deaf"; wait "$deaf" 2>/dev/null; deaf=""; fi
  [ "$turn_ms" -ge 0 ] && [ "$turn_ms" -lt 3000 ] && [ "$status" -eq 0 ] && [ "$quit_ms" -ge 0 ] && [ "$quit_ms" -lt 1000 ]
}

check_stuck() {
  local ok=0 how
  for how in frozen suspended frozen-at-start deaf; do
    if [ "$how" = deaf ] && ! command -v python3 >/dev/null; then
      echo "stuck: $how: skipped (no python3 to play the server)"
      continue
    fi
    stuck_case "$how" || ok=1
    pulse_answers || { echo "stuck: the sound server did not come back"; return 1; }
  done
  return $ok
}

# Clock ticks of CPU time process PID has used (all its threads). The fields
# are counted after the last ")": the program's name, in parentheses before
# them, has spaces.
cpu_ticks() {
  local stat
  stat=$(<"/proc/$1/stat") || return 1
  set -- ${stat##*) }
  # utime and stime, the stat's 14th and 15th fields.
  echo $((${12} + ${13}))
}

# How often process PID's threads have been woken: their voluntary and
# involuntary context switches, summed.
wakeups() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^(non)?voluntary_ctxt_switches:/ { n += $2 } END { print n + 0 }'; }

# while_idle SECONDS NAME PID...: measures each process over SECONDS and prints
# its share of a core and its wake-ups a second; false when one uses 0.2 % of
# a core or more, or is woken 5 times a second or more.
while_idle() {
  local seconds=$1 ok=0 i pid hz pct rate
  shift
  local names=() pids=() ticks=() wakes=()
  while [ $# -ge 2 ]; do names+=("$1") pids+=("$2"); shift 2; done
  hz=$(getconf CLK_TCK)
  for pid in "${pids[@]}"; do ticks+=("$(cpu_ticks "$pid")") wakes+=("$(wakeups "$pid")"); done
  sleep "$seconds"
  for i in "${!pids[@]}"; do
    pct=$(awk -v t=$(($(cpu_ticks "${pids[$i]}") - ticks[i])) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f", t * 100 / hz / s }')
    rate=$(awk -v n=$(($(wakeups "${pids[$i]}") - wakes[i])) -v s="$seconds" 'BEGIN { printf "%.1f", n / s }')
    echo "idle: over $seconds s idle ${names[$i]} used $pct % of a core and was woken $rate times a second"
    awk -v p="$pct" -v r="$rate" 'BEGIN { exit !(p < 0.2 && r < 5) }' || ok=1
  done
  return $ok
}

# heard_as_soon WHAT EVENT: true when EVENT-idle, after idle, was heard
# no more than 30 ms later into its window than EVENT-awake, during play.
heard_as_soon() {
  local awake idle
  awake=$(heard_at "$work/idle-levels.txt" "$2-awake")
  idle=$(heard_at "$work/idle-levels.txt" "$2-idle")
  if [ -z "$awake" ] || [ -z "$idle" ]; then
    echo "idle: $1 was not heard both times"
    return 1
  fi
  echo "idle: $1 was heard $idle s into its window after idle and $awake s into it during play"
  awk -v a="$awake" -v r="$idle" 'BEGIN { exit !(r <= a + 0.030) }'
}

check_idle() {
  local ok=0
  start_program idle || return 1
  # Measured before the recording starts: recording the sink's monitor keeps
  # the sink at work whatever the program does.
  sleep 5
  while_idle 60 "the program" "$prog" "the sound server" "$pulse" || ok=1
  # The same sound after idle, then during play. An onset varies by a few
  # ms from click to click, up to some 25 ms on a busy machine, so idle is
  # tried up to three times: a wake that comes late delays every try alike.
  local try soon
  for try in 1 2 3; do
    [ "$try" -eq 1 ] || sleep 5
    start_rec "idle-$try" || return 1
    event page-forward-idle 1.0 click_forward
    event page-back-awake 1.0 click_back
    event page-forward-awake 1.0 click_forward
    # A dot's tone after idle and during play (the same dot: no line is found).
    click_back
    sleep 5
    event dot-tone-idle 1.5 click_dot 0
    event dot-tone-awake 1.5 click_dot 0
    stop_rec
    "$LEVELS" "$rec_file" "$rec_events" -60 >"$work/idle-levels.txt"
    cat "$work/idle-levels.txt"
    soon=yes
    heard_as_soon "the dot's tone" dot-tone || soon=no
    heard_as_soon "the page sound" page-forward || soon=no
    [ "$soon" = yes ] && break
  done
  [ "$soon" = yes ] || ok=1
  quit_program || ok=1
  return $ok
}

# ---------------------------------------------------------------- the run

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

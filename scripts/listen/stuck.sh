# Sourced by scripts/listen.sh. check_stuck: a sound server that stops
# answering: frozen while speech plays, its sink suspended, frozen before the
# program starts, and a socket that accepts and never answers; each time the
# random page turns after its sound's length and Ctrl+Q ends the run with
# status 0 within 1 s.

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

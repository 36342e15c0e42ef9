# Sourced by scripts/listen.sh: the program under the X server, started, driven
# with xdotool as a user clicks and types, and ended. It runs $PROGRAM, keeps
# each run's log in $work and the running program's process id in $prog.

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

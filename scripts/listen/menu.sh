# Sourced by scripts/listen.sh. check_menu: the File menu opened with the mouse
# during the random page's wait for its sound, and Quit chosen in it, ends the
# run (status 0).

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

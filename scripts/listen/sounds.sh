# Sourced by scripts/listen.sh. check_sounds: the launch tone, page 1's caption
# spoken 10 times, the page sounds 20 times (forward and back in turn), a run of
# dot tones, the chime at the end of page 1's puzzle, and the speech of the
# colour circle's, the darker and lighter keys' and the printing-off boxes:
# every one must be heard in its own window.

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

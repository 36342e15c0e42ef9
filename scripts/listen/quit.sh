# Sourced by scripts/listen.sh. check_quit: 20 runs (VELK_LISTEN_QUITS) that
# play many sounds and end with Ctrl+Q while a sound still plays: status 0 each.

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

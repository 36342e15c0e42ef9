# Sourced by scripts/listen.sh. check_idle: the program idle for 60 s: it and
# the sound server each use under 0.2 % of a core and are woken under 5 times a
# second, and the first sound after idle (a page sound, a dot's tone) starts
# within 30 ms of when the same sound starts during play.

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

# Sourced by scripts/listen.sh: the recording of the sink's monitor, and the
# events whose time windows tests/listen_levels.cpp measures in it. It keeps the
# recordings in $work and the recorder's process id in $rec.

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

# heard_at LEVELS EVENT: how far into its window the event was first heard, in
# seconds, from listen_levels' table LEVELS; nothing when it was not heard.
heard_at() { awk -v e="$2" '$1 == e && $NF == "heard" { print $(NF - 1) }' "$1"; }

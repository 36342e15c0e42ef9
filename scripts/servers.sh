# Sourced by the scripts that run the real program on a private sound server and
# X server. They keep their logs in $work (which the caller makes, mode 700, and
# exports as XDG_RUNTIME_DIR) and leave their process ids in $pulse, $xvfb and
# $bus.

# wait_until SECONDS COMMAND...: true as soon as COMMAND succeeds, false when it
# has not within SECONDS.
wait_until() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# start_pulse: a PulseAudio with a null sink named nul, whose monitor can be
# recorded; false when it does not answer.
start_pulse() {
  # Runs as root in CI containers; PulseAudio only warns about that.
  pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --load="module-null-sink sink_name=nul" --load=module-native-protocol-unix --load=module-always-sink \
    >>"$work/pulse.log" 2>&1 &
  pulse=$!
  wait_until 10 pulse_answers && return 0
  cat "$work/pulse.log" >&2
  return 1
}

pulse_answers() { timeout 5 pactl info >/dev/null 2>&1; }

stop_pulse() {
  kill "$pulse" 2>/dev/null
  wait "$pulse" 2>/dev/null
  pulse=""
}

# start_x: an Xvfb on a display it chooses itself, exported as DISPLAY. It must
# not reset when its last client goes: it would refuse the next program that
# connects during the reset.
start_x() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  wait_until 5 test -s "$work/display" || return 1
  export DISPLAY=":$(head -1 "$work/display")"
}

# start_bus: a private session bus, as every desktop has, exported as
# DBUS_SESSION_BUS_ADDRESS. Without one, the first menu bar makes Qt ask D-Bus
# to launch a bus, which forks the program; a sanitizer build's child can then
# hang before it runs anything, and with it the program's start.
start_bus() {
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/bus" \
    >>"$work/bus.log" 2>&1 &
  bus=$!
  wait_until 5 test -S "$work/bus" || return 1
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"
}

# Sourced by the scripts that run the real program on a private sound server and
# X server. Both keep their logs in $work (which the caller makes, mode 700, and
# exports as XDG_RUNTIME_DIR) and leave their process ids in $pulse and $xvfb.

# start_pulse: a PulseAudio with a null sink named nul, whose monitor can be
# recorded; false when it does not answer.
start_pulse() {
  # Runs as root in CI containers; PulseAudio only warns about that.
  pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --load="module-null-sink sink_name=nul" --load=module-native-protocol-unix --load=module-always-sink \
    >>"$work/pulse.log" 2>&1 &
  pulse=$!
  for _ in $(seq 50); do
    timeout 5 pactl info >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  cat "$work/pulse.log" >&2
  return 1
}

stop_pulse() {
  kill "$pulse" 2>/dev/null
  wait "$pulse" 2>/dev/null
  pulse=""
}

# start_x: an Xvfb on a display it chooses itself, exported as DISPLAY.
start_x() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  for _ in $(seq 50); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || return 1
  export DISPLAY=":$(head -1 "$work/display")"
}

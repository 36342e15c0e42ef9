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
# recorded; false when it does not answer. With VELK_SOUND_SERVER=pipewire it is
# PipeWire's PulseAudio service instead (pipewire, wireplumber and
# pipewire-pulse, as a Debian 12 desktop runs them), and $pulse is
# pipewire-pulse: the process that a frozen or restarted server means there.
start_pulse() {
  if [ "${VELK_SOUND_SERVER:-pulseaudio}" = pipewire ]; then
    start_pipewire
    return
  fi
  # Runs as root in CI containers; PulseAudio only warns about that.
  pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --load="module-null-sink sink_name=nul" --load=module-native-protocol-unix --load=module-always-sink \
    >>"$work/pulse.log" 2>&1 &
  pulse=$!
  wait_until 10 pulse_answers && return 0
  cat "$work/pulse.log" >&2
  return 1
}

pipewire_pids=""
# start_pipewire: PipeWire and its session manager, with the null sink as a node
# of PipeWire's own, so that it outlives pipewire-pulse; then pipewire-pulse.
# Where PipeWire still runs (only pipewire-pulse was killed), only
# pipewire-pulse is started again, as a desktop restarts it.
start_pipewire() {
  local p alive=yes
  for p in $pipewire_pids; do kill -0 "$p" 2>/dev/null || alive=no; done
  if [ -z "$pipewire_pids" ] || [ "$alive" = no ]; then
    stop_pipewire
    pipewire >>"$work/pulse.log" 2>&1 &
    pipewire_pids="$!"
    wireplumber >>"$work/pulse.log" 2>&1 &
    pipewire_pids="$pipewire_pids $!"
    wait_until 10 pw-cli info 0 >/dev/null 2>&1 || { cat "$work/pulse.log" >&2; return 1; }
    pw-cli create-node adapter '{ factory.name=support.null-audio-sink node.name=nul
      media.class=Audio/Sink object.linger=true audio.position=[FL FR] audio.rate=44100 }' >/dev/null ||
      { cat "$work/pulse.log" >&2; return 1; }
    # The graph at the null sink's rate, as PulseAudio runs it: at PipeWire's
    # own 48 kHz every sound is resampled twice on its way to the recording,
    # which blurs the frame-by-frame comparison of what was heard.
    pw-metadata -n settings 0 clock.force-rate 44100 >/dev/null ||
      { cat "$work/pulse.log" >&2; return 1; }
  fi
  pipewire-pulse >>"$work/pulse.log" 2>&1 &
  pulse=$!
  if wait_until 10 pulse_answers &&
    wait_until 10 sh -c 'pactl list short sinks | grep -q "^[0-9]*[[:space:]]nul[[:space:]]"'; then
    pactl set-default-sink nul && return 0
  fi
  cat "$work/pulse.log" >&2
  return 1
}
stop_pipewire() {
  local p
  for p in $pipewire_pids; do kill "$p" 2>/dev/null; done
  for p in $pipewire_pids; do wait "$p" 2>/dev/null; done
  pipewire_pids=""
}

pulse_answers() { timeout 5 pactl info >/dev/null 2>&1; }

stop_pulse() {
  kill "$pulse" 2>/dev/null
  wait "$pulse" 2>/dev/null
  pulse=""
  stop_pipewire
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

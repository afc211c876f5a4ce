#!/usr/bin/env bash
# A private PulseAudio server with a null sink, on a local socket in RUNDIR.
#   pulse-server.sh start RUNDIR   starts it, waits until it answers, records its PID
#   pulse-server.sh stop RUNDIR    stops it by that PID
# Clients reach it with PULSE_SERVER=unix:RUNDIR/pulse/native; ALSA's
# "default" PCM then plays into the sink, and nullsink.monitor is what was heard.
set -euo pipefail
cmd=${1:?start|stop} dir=${2:?RUNDIR}
pidfile=$dir/pulse.pid
case $cmd in
start)
  mkdir -p "$dir/pulse" "$dir/home"
  chmod 700 "$dir" "$dir/pulse"
  export XDG_RUNTIME_DIR=$dir PULSE_RUNTIME_PATH=$dir/pulse HOME=$dir/home
  export PULSE_SERVER=unix:$dir/pulse/native
  rm -f "$dir/pulse/native"
  # norewinds=1: without it the null sink renders in 2 s blocks and short tones stall.
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no --log-target=stderr \
    -L "module-null-sink sink_name=nullsink norewinds=1" \
    -L "module-native-protocol-unix socket=$dir/pulse/native auth-anonymous=1" \
    </dev/null >>"$dir/pulse.log" 2>&1 &
  echo $! >"$pidfile"
  for _ in $(seq 100); do
    if pactl info >/dev/null 2>&1; then
      pactl set-default-sink nullsink
      exit 0
    fi
    kill -0 "$(cat "$pidfile")" 2>/dev/null || break
    sleep 0.1
  done
  echo "pulse-server: the audio server did not start; its log:" >&2
  cat "$dir/pulse.log" >&2 || true
  exit 1
  ;;
stop)
  [ -f "$pidfile" ] || exit 0
  pid=$(cat "$pidfile")
  rm -f "$pidfile"
  kill "$pid" 2>/dev/null || exit 0
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || exit 0; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
  ;;
*) echo "usage: $0 start|stop RUNDIR" >&2; exit 2 ;;
esac

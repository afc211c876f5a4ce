#!/usr/bin/env bash
# A private sound server with a null sink, in RUNDIR, on one of the routes a
# desktop has from ALSA's "default" PCM to its sink:
#   pulse           ALSA's PulseAudio plugin into PulseAudio
#   pipewire        ALSA's PipeWire plugin into PipeWire
#   pipewire-pulse  ALSA's PulseAudio plugin into PipeWire's pulse server
# PipeWire runs as desktops run it: with WirePlumber, its pulse server and a
# session bus of its own. Each process is recorded by PID.
#   audio-server.sh start RUNDIR [ROUTE]  starts it (default $PELORIN_AUDIO,
#                                  else pulse), waits until the sink takes sound,
#                                  writes RUNDIR/home/.asoundrc
#   audio-server.sh stop RUNDIR    stops it by its PIDs (-9: kills it, as a crash)
#   audio-server.sh freeze RUNDIR  stops the server's processes (SIGSTOP), as a
#                                  server that hangs; thaw RUNDIR lets them go on
#   audio-server.sh state RUNDIR   prints the sink's state and each playback
#                                  stream's: "sink running|idle|suspended",
#                                  "stream running|stopped"
#   audio-server.sh record RUNDIR  writes what the sink plays to stdout, raw
#                                  16-bit mono at 22050 Hz, until SIGTERM
#   audio-server.sh play RUNDIR    plays stdout's opposite: raw 16-bit mono at
#                                  22050 Hz from stdin, in a 5 ms stream
#   audio-server.sh pipewire-alsa  prints the folder PipeWire's ALSA plugin is
#                                  unpacked into (by setup.sh --test)
#   audio-server.sh pipewire-pulse prints the folder PipeWire's pulse server's
#                                  configuration is unpacked into (likewise)
# Clients see only this server: with HOME=RUNDIR/home ALSA's "default" PCM is
# the private route named in that .asoundrc, whatever the machine's own
# default is; PULSE_SERVER (PulseAudio) or XDG_RUNTIME_DIR=RUNDIR (PipeWire)
# name the server.
set -euo pipefail
cmd=${1:?start|stop|freeze|thaw|state|record|play|pipewire-alsa|pipewire-pulse}
top=$(cd "$(dirname "$0")/../.." && pwd)
# PipeWire's ALSA plugin and its pulse server's configuration, unpacked by
# setup.sh --test (installing either package would remove PulseAudio).
pwalsa=${PELORIN_PIPEWIRE_ALSA:-$top/build/pipewire-alsa}
pwpulse=${PELORIN_PIPEWIRE_PULSE:-$top/build/pipewire-pulse}
[ "$cmd" = pipewire-alsa ] && { echo "$pwalsa"; exit 0; }
[ "$cmd" = pipewire-pulse ] && { echo "$pwpulse"; exit 0; }
dir=${2:?RUNDIR}
. "$top/tests/support/procs.sh"

server_of() { cat "$dir/server" 2>/dev/null || echo "${PELORIN_AUDIO:-pulse}"; }

# run NAME COMMAND...: starts COMMAND in the background, its PID in RUNDIR/NAME.pid.
run() {
  local name=$1; shift
  "$@" </dev/null >>"$dir/$name.log" 2>&1 &
  echo $! >"$dir/$name.pid"
}

pipewire_default_sink() {
  pw-metadata -n default 0 default.audio.sink 2>/dev/null | grep -q '"nullsink"'
}

failed() {
  echo "audio-server: $1 did not start; its log:" >&2
  cat "$dir/$1.log" >&2 || true
  exit 1
}

alsa_to_pulse() {
  printf 'pcm.!default { type pulse }\nctl.!default { type pulse }\n' >"$dir/home/.asoundrc"
}

start_pulse() {
  export PULSE_RUNTIME_PATH=$dir/pulse PULSE_SERVER=unix:$dir/pulse/native
  mkdir -p "$dir/pulse"
  chmod 700 "$dir/pulse"
  rm -f "$dir/pulse/native"
  alsa_to_pulse
  # norewinds=1: without it the null sink renders in 2 s blocks and short tones stall.
  run pulse pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no --log-target=stderr \
    -L "module-null-sink sink_name=nullsink norewinds=1" \
    -L "module-native-protocol-unix socket=$dir/pulse/native auth-anonymous=1"
  until_ok 10 pactl info || failed pulse
  pactl set-default-sink nullsink
}

alsa_to_pipewire() {
  local so
  so=$(find "$pwalsa" -name libasound_module_pcm_pipewire.so 2>/dev/null | head -n 1)
  [ -n "$so" ] || { echo "audio-server: no PipeWire ALSA plugin under $pwalsa (run scripts/setup.sh --test)" >&2; exit 1; }
  printf 'pcm_type.pipewire { lib "%s" }\nctl_type.pipewire { lib "%s" }\npcm.!default { type pipewire }\nctl.!default { type pipewire }\n' \
    "$so" "${so/pcm_pipewire/ctl_pipewire}" >"$dir/home/.asoundrc"
}

start_pipewire() {
  local conf=$pwpulse/usr/share/pipewire/pipewire-pulse.conf
  [ -f "$conf" ] || { echo "audio-server: no pipewire-pulse.conf under $pwpulse (run scripts/setup.sh --test)" >&2; exit 1; }
  unset PULSE_SERVER
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$dir/bus
  if ! [ -f "$dir/dbus.pid" ]; then
    rm -f "$dir/bus"
    run dbus dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --nofork --nopidfile
    until_ok 10 test -S "$dir/bus" || failed dbus
  fi
  rm -f "$dir/pipewire-0" "$dir/pipewire-0.lock"
  run pipewire pipewire
  until_ok 10 pw-cli info 0 || failed pipewire
  run wireplumber wireplumber
  rm -rf "$dir/pulse"
  run pwpulse pipewire -c "$conf"
  until_ok 10 test -S "$dir/pulse/native" || failed pwpulse
  pw-cli create-node adapter '{ factory.name=support.null-audio-sink node.name=nullsink media.class=Audio/Sink
    object.linger=true audio.position=[MONO] audio.rate=48000 }' >/dev/null
  until_ok 15 pipewire_default_sink || failed wireplumber
}

case $cmd in
start)
  server=${3:-$(server_of)}
  mkdir -p "$dir/home"
  chmod 700 "$dir"
  echo "$server" >"$dir/server"
  export XDG_RUNTIME_DIR=$dir HOME=$dir/home
  case $server in
  pulse) start_pulse ;;
  pipewire) alsa_to_pipewire && start_pipewire ;;
  pipewire-pulse) alsa_to_pulse && start_pipewire ;;
  *) echo "audio-server: no route called '$server' (pulse, pipewire, pipewire-pulse)" >&2; exit 2 ;;
  esac
  ;;
stop)
  signal=TERM
  [ "${3:-}" = -9 ] && signal=KILL
  stop_pidfile "$dir/wireplumber.pid" "$signal"
  stop_pidfile "$dir/pwpulse.pid" "$signal"
  stop_pidfile "$dir/pipewire.pid" "$signal"
  stop_pidfile "$dir/pulse.pid" "$signal"
  # The session bus lives on until the end of the test, when no server runs.
  [ "${3:-}" = --all ] && stop_pidfile "$dir/dbus.pid"
  exit 0
  ;;
freeze | thaw)
  signal=STOP
  [ "$cmd" = thaw ] && signal=CONT
  for name in wireplumber pwpulse pipewire pulse; do
    [ -f "$dir/$name.pid" ] && kill "-$signal" "$(cat "$dir/$name.pid")"
  done
  exit 0
  ;;
state)
  export XDG_RUNTIME_DIR=$dir
  case $(server_of) in
  pulse)
    pactl list sinks short | awk '$2 == "nullsink" { print "sink " tolower($7) }'
    pactl list sink-inputs | awk '/Corked: yes/ { print "stream stopped" } /Corked: no/ { print "stream running" }'
    ;;
  pipewire*)
    pw-dump | python3 -c '
import json, sys
for o in json.load(sys.stdin):
    info = o.get("info") or {}
    props = info.get("props") or {}
    if props.get("node.name") == "nullsink":
        print("sink", info.get("state"))
    elif props.get("media.class") == "Stream/Output/Audio":
        print("stream", "running" if info.get("state") == "running" else "stopped")'
    ;;
  esac
  ;;
record)
  export XDG_RUNTIME_DIR=$dir
  rt=
  chrt -f 10 true 2>/dev/null && rt="chrt -f 10"
  case $(server_of) in
  pulse) exec parec --device=nullsink.monitor --rate=22050 --channels=1 --format=s16le --latency-msec=5 ;;
  # With real-time priority where it is allowed (as root): on a busy machine
  # pw-record's own threads otherwise fall behind and the recording glitches.
  pipewire*) exec $rt pw-record --target nullsink -P '{ stream.capture.sink=true }' --latency 20ms \
    --rate 22050 --channels 1 --format s16 - ;;
  esac
  ;;
play)
  export XDG_RUNTIME_DIR=$dir
  case $(server_of) in
  pulse) exec pacat --playback --raw --format=s16le --rate=22050 --channels=1 --latency-msec=5 ;;
  pipewire*) exec pw-play --target nullsink --latency 5ms --rate 22050 --channels 1 --format s16 - ;;
  esac
  ;;
*) echo "usage: $0 start|stop|freeze|thaw|state|record|play RUNDIR" >&2; exit 2 ;;
esac

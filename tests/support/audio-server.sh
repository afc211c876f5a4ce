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
#                                  writes RUNDIR/home/.asoundrc; on pulse
#                                  PELORIN_SINK=ahead gives a sink that takes
#                                  sound ahead of its clock (null_sink_args)
#   audio-server.sh stop RUNDIR    stops it by its PIDs (-9: kills it, as a crash)
#   audio-server.sh freeze RUNDIR  stops the server's processes (SIGSTOP), as a
#                                  server that hangs; thaw RUNDIR lets them go on
#   audio-server.sh state RUNDIR   prints the sink's state and each playback
#                                  stream's: "sink running|idle|suspended",
#                                  "stream running|stopped"
#   audio-server.sh record RUNDIR [SINK]  writes what the sink (nullsink)
#                                  plays to stdout, raw 16-bit mono at
#                                  22050 Hz, until SIGTERM
#   audio-server.sh play RUNDIR    plays stdout's opposite: raw 16-bit mono at
#                                  22050 Hz from stdin, in a 5 ms stream
#   audio-server.sh sink RUNDIR add|remove|default NAME
#                                  outputs that change, as a user's do: another
#                                  null sink of nullsink's kind added, a sink
#                                  removed, or made the default; returns once
#                                  the server's clients see it so. A recorder
#                                  of a sink stays on it (record)
#   audio-server.sh pipewire-alsa  prints the folder PipeWire's ALSA plugin is
#                                  unpacked into (by setup.sh --test)
#   audio-server.sh pipewire-pulse prints the folder PipeWire's pulse server's
#                                  configuration is unpacked into (likewise)
# Clients see only this server: with HOME=RUNDIR/home ALSA's "default" PCM is
# the private route named in that .asoundrc, whatever the machine's own
# default is; PULSE_SERVER (PulseAudio) or XDG_RUNTIME_DIR=RUNDIR (PipeWire)
# name the server.
set -euo pipefail
cmd=${1:?start|stop|freeze|thaw|state|record|play|sink|pipewire-alsa|pipewire-pulse}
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
# The null sink's kind (null_sink_args): kind, or ahead with PELORIN_SINK=ahead.
sink_of() { cat "$dir/sink" 2>/dev/null || echo "${PELORIN_SINK:-kind}"; }
# The kind sink (norewinds=1) renders in small blocks, kinder than a user's
# Dummy Output or virtual sink, which the ahead sink is: that takes up to
# 2 s of sound ahead of its clock, and a tone ends only once the sink lets
# go of it. The benchmark's gap of a dial needs the kind one.
null_sink_args() { if [ "$(sink_of)" = kind ]; then echo norewinds=1; fi; }

# run NAME COMMAND...: starts COMMAND in the background, its PID in RUNDIR/NAME.pid.
run() {
  local name=$1; shift
  "$@" </dev/null >>"$dir/$name.log" 2>&1 &
  echo $! >"$dir/$name.pid"
}

pipewire_default_sink() {
  pw-metadata -n default 0 default.audio.sink 2>/dev/null | grep -q "\"${1:-nullsink}\""
}

# pipewire_sink NAME: a null sink on PipeWire, mono at 48 kHz, that outlives pw-cli.
pipewire_sink() {
  pw-cli create-node adapter "{ factory.name=support.null-audio-sink node.name=$1 media.class=Audio/Sink
    object.linger=true audio.position=[MONO] audio.rate=48000 }" >/dev/null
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
  # PulseAudio's own configuration, as a desktop starts it, but for its
  # hardware detection (udev's or the static one, Bluetooth's): on a
  # developer's machine that would open the machine's own sound cards and
  # headsets, which no test may use. Only those load-module lines go, so the
  # .ifexists blocks around them stay whole.
  grep -Ev '^[[:space:]]*load-module[[:space:]]+module-(udev-detect|detect|bluetooth-policy|bluetooth-discover)([[:space:]]|$)' \
    /etc/pulse/default.pa >"$dir/default.pa"
  # Then the tests' sink as the default. default.pa listens on this very
  # socket already, but with cookies only: loaded again open to anyone, for
  # the desktop tests' clients that run as another user, with no cookie of ours.
  cat >"$dir/pulse.pa" <<EOF
.include $dir/default.pa
.fail
unload-module module-native-protocol-unix
load-module module-native-protocol-unix socket=$dir/pulse/native auth-anonymous=1
load-module module-null-sink sink_name=nullsink $(null_sink_args)
set-default-sink nullsink
EOF
  # --exit-idle-time=-1: a desktop's own clients keep its server from ending
  # when idle; between a test's steps no client of ours is there to.
  run pulse pulseaudio -n -F "$dir/pulse.pa" --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    --log-target=stderr
  until_ok 10 pactl info || failed pulse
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
  pipewire_sink nullsink
  until_ok 15 pipewire_default_sink || failed wireplumber
}

case $cmd in
start)
  server=${3:-$(server_of)}
  mkdir -p "$dir/home"
  chmod 700 "$dir"
  echo "$server" >"$dir/server"
  sink=$(sink_of)
  case $server/$sink in
  */kind | pulse/ahead) echo "$sink" >"$dir/sink" ;;
  *) echo "audio-server: no sink '$sink' on $server (kind, or ahead on pulse)" >&2; exit 2 ;;
  esac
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
  # A recorder at low latency makes the null sink follow its clock closely,
  # so on the ahead sink it records in 2 s blocks to leave the sink ahead
  # (recording.sh waits for them).
  pulse) exec parec --device="${3:-nullsink}.monitor" --rate=22050 --channels=1 --format=s16le \
    --latency-msec="$([ "$(sink_of)" = ahead ] && echo 2000 || echo 5)" ;;
  # With real-time priority where it is allowed (as root): on a busy machine
  # pw-record's own threads otherwise fall behind and the recording glitches.
  # dont-reconnect: a recorder of the default sink would otherwise follow
  # the default to another sink, and one of a removed sink move on.
  pipewire*) exec $rt pw-record --target "${3:-nullsink}" -P '{ stream.capture.sink=true node.dont-reconnect=true }' \
    --latency 20ms --rate 22050 --channels 1 --format s16 - ;;
  esac
  ;;
play)
  export XDG_RUNTIME_DIR=$dir
  case $(server_of) in
  pulse) exec pacat --playback --raw --format=s16le --rate=22050 --channels=1 --latency-msec=5 ;;
  pipewire*) exec pw-play --target nullsink --latency 5ms --rate 22050 --channels 1 --format s16 - ;;
  esac
  ;;
sink)
  # pactl speaks to PipeWire's pulse server too; on the pipewire route it is
  # named here, since its clients are given a PULSE_SERVER that names none.
  export XDG_RUNTIME_DIR=$dir PULSE_SERVER=unix:$dir/pulse/native
  what=${3:-} name=${4:?NAME}
  server=$(server_of)
  listed() { pactl list sinks short | awk -v n="$name" '$2 == n { found = 1 } END { exit !found }'; }
  gone() { ! listed; }
  state_is() { pactl list sinks short | awk -v n="$name" -v s="$1" '$2 == n && $NF == s { f = 1 } END { exit !f }'; }
  chosen() {
    [ "$(pactl get-default-sink)" = "$name" ] || return 1
    [ "$server" = pulse ] || pipewire_default_sink "$name"
  }
  [ "$what" = add ] || listed || { echo "audio-server: no sink '$name'" >&2; exit 1; }
  # A desktop's default source is its microphone. With none PulseAudio takes
  # the default sink's monitor, and moves what records that monitor along
  # with the default sink.
  if [ "$server" = pulse ] && ! pactl list sources short | awk '$2 == "microphone" { f = 1 } END { exit !f }'; then
    pactl load-module module-null-source source_name=microphone >/dev/null
    pactl set-default-source microphone
  fi
  case $what/$server in
  # Of the kind nullsink is, so that only the output changes.
  add/pulse) pactl load-module module-null-sink "sink_name=$name $(null_sink_args)" >/dev/null ;;
  add/pipewire*) pipewire_sink "$name" ;;
  remove/pulse)
    module=$(pactl list modules short | awk -F'\t' -v arg="sink_name=$name" \
      '$2 == "module-null-sink" && index(" " $3 " ", " " arg " ") { print $1 }')
    pactl unload-module "$module"
    ;;
  # WirePlumber 0.4.13 crashes 5 s after a sink that had gone idle is removed
  # (suspend-node.lua's timer outlives the node). Suspended first, as it would
  # be by then, the sink leaves no timer behind.
  remove/pipewire*)
    if state_is IDLE; then
      pactl suspend-sink "$name" 1
      until_ok 5 state_is SUSPENDED || true
    fi
    pw-cli destroy "$name" >/dev/null
    ;;
  default/*) pactl set-default-sink "$name" ;;
  *) echo "usage: $0 sink RUNDIR add|remove|default NAME" >&2; exit 2 ;;
  esac
  # Done once the server's clients would see it so.
  case $what in
  add) until_ok 10 listed ;;
  remove) until_ok 10 gone ;;
  default) until_ok 10 chosen ;;
  esac || { echo "audio-server: sink $what $name: not done within 10 s" >&2; exit 1; }
  ;;
*) echo "usage: $0 start|stop|freeze|thaw|state|record|play|sink RUNDIR" >&2; exit 2 ;;
esac

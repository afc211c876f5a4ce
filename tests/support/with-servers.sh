#!/usr/bin/env bash
# Runs a command with its own sound server (and, with --display, its own X
# server, with --desktop NAME a headless desktop session: tests/support/desktop.sh),
# each stopped by its PID when the command ends.
# A test that failed only by a tone split on its way to the sink, or by a
# recorder that lost what the other heard (recording.sh, heard_wrong), runs
# again with fresh servers, twice at most, and says so (retries.sh); any
# other failure counts at once.
#   with-servers.sh [--display | --desktop NAME] -- COMMAND [ARGS...]
# PELORIN_AUDIO chooses the route to the sound server (audio-server.sh): pulse
# (the default), pipewire or pipewire-pulse; PELORIN_SINK its null sink: kind
# (the default) or, on pulse, ahead, one that takes sound ahead of its clock.
# The command sees a private HOME whose .asoundrc routes ALSA's "default" PCM
# to that server, PULSE_SERVER (PulseAudio) or DBUS_SESSION_BUS_ADDRESS
# (PipeWire), PELORIN_AUDIO_DIR (to stop, restart or record the server with
# audio-server.sh), PELORIN_NO_AUDIO (VAR=VALUE words that make a client find
# no server) and, with --display, DISPLAY; with --desktop, what a program of
# that session sees (DISPLAY, WAYLAND_DISPLAY, XDG_SESSION_TYPE, ...) and
# PELORIN_DESKTOP_DIR (for desktop.sh eval and shot).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/retries.sh"
. "$here/procs.sh"
display=0 desktop=
while [ $# -gt 0 ]; do
  case $1 in
  --display) display=1; shift ;;
  --desktop) desktop=$2; shift 2 ;;
  --) shift; break ;;
  *) break ;;
  esac
done
xvfb_pid= work= out=$(mktemp /tmp/pelorin-test-out.XXXXXX)
cleanup() {
  [ -n "$work" ] || return 0
  [ -n "$desktop" ] && "$here/desktop.sh" stop "$work/desktop"
  "$here/audio-server.sh" stop "$work/run" --all || true
  stop_pid "$xvfb_pid"
  rm -rf "$work"
  work= xvfb_pid=
}
trap 'cleanup; rm -f "$out" "$out.err"' EXIT

# run_once COMMAND...: the command with its own servers, its output in $out
# and $out.err and on ours.
run_once() {
  work=$(mktemp -d /tmp/pelorin-test.XXXXXX)
  export PELORIN_AUDIO=${PELORIN_AUDIO:-pulse} PELORIN_SINK=${PELORIN_SINK:-kind}
  "$here/audio-server.sh" start "$work/run" "$PELORIN_AUDIO" || exit 1
  export PELORIN_AUDIO_DIR=$work/run XDG_RUNTIME_DIR=$work/run HOME=$work/run/home
  export PELORIN_NO_AUDIO="PULSE_SERVER=unix:/nonexistent/pelorin/native PIPEWIRE_REMOTE=/nonexistent/pelorin/pipewire-0"
  case $PELORIN_AUDIO in
  # A desktop on PipeWire has no PulseAudio package, so none of its ALSA hook
  # that sends "default" to whatever pulse server answers; here it is installed
  # and would find PipeWire's pulse server, unless PULSE_SERVER names none.
  pipewire) export PULSE_SERVER=unix:$work/run/no-pulse-server ;;
  *) export PULSE_SERVER=unix:$work/run/pulse/native ;;
  esac
  [ "$PELORIN_AUDIO" = pulse ] || export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/run/bus

  if [ $display = 1 ]; then
    exec 3>"$work/display"
    # -noreset: by default the server starts afresh when its last client
    # goes, and closes the connections that come meanwhile; on a busy machine
    # a program started just after another ended then found no display.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -nolisten unix -nolock -noreset >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    # On two busy cores Xvfb once did not start within 10 s.
    if ! until_ok --while "$xvfb_pid" 30 test -s "$work/display"; then
      echo "with-servers: Xvfb did not start within 30 s; its log:" >&2; cat "$work/xvfb.log" >&2; exit 1
    fi
    export DISPLAY=:$(cat "$work/display")
    unset QT_QPA_PLATFORM
  fi
  if [ -n "$desktop" ]; then
    "$here/desktop.sh" start "$work/desktop" "$desktop" || exit 1
    set -a; . "$work/desktop/desktop.env"; set +a
    export PELORIN_DESKTOP_DIR=$work/desktop
    unset QT_QPA_PLATFORM
  fi

  # What the command's own temporary files (a program's error output, ...)
  # are made in goes with the rest.
  mkdir "$work/tmp" && export TMPDIR=$work/tmp
  # Through a file, not a pipe: a process the command leaves behind (a
  # wineserver it started) then holds up no reader of its output.
  "$@" >"$out" 2>"$out.err" &
  local pid=$! status tails=()
  tail -n +1 -f --pid="$pid" "$out" & tails+=($!)
  tail -n +1 -f --pid="$pid" "$out.err" >&2 & tails+=($!)
  wait "$pid"
  status=$?
  wait "${tails[@]}"
  cleanup
  return $status
}

again='a tone split on its way to the sink|the first recorder lost it'
for attempt in 1 2 3; do
  run_once "$@"
  status=$?
  [ $status = 0 ] && exit 0
  grep -hE '^FAIL' "$out" "$out.err" | grep -qvE "$again" && exit $status
  grep -qE "$again" "$out" "$out.err" || exit $status
  [ $attempt = 3 ] || note_retry $attempt "$(grep -hE "$again" "$out" "$out.err" | head -n 1)"
done
exit $status

#!/usr/bin/env bash
# Runs a command with its own audio server (and, with --display, its own X
# server), each stopped by its PID when the command ends.
#   with-servers.sh [--display] -- COMMAND [ARGS...]
# The command sees PULSE_SERVER, PELORIN_PULSE_DIR (to stop or restart the
# server with pulse-server.sh) and, with --display, DISPLAY.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
display=0
while [ $# -gt 0 ]; do
  case $1 in
  --display) display=1; shift ;;
  --) shift; break ;;
  *) break ;;
  esac
done
work=$(mktemp -d /tmp/pelorin-test.XXXXXX)
xvfb_pid=
cleanup() {
  "$here/pulse-server.sh" stop "$work/run" || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

"$here/pulse-server.sh" start "$work/run" || exit 1
export PULSE_SERVER=unix:$work/run/pulse/native PELORIN_PULSE_DIR=$work/run
export XDG_RUNTIME_DIR=$work/run

if [ $display = 1 ]; then
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -nolisten unix -nolock >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  if [ ! -s "$work/display" ]; then
    echo "with-servers: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1
  fi
  export DISPLAY=:$(cat "$work/display")
  unset QT_QPA_PLATFORM
fi

"$@"

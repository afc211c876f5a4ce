#!/usr/bin/env bash
# Runs a test command against the Windows program under Wine: sets what the
# shared end-to-end helpers need, with one wineserver for the prefix that the
# command's programs share, ended afterwards.
#   with-wine.sh EXE -- COMMAND [ARGS...]   (under with-servers.sh)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/procs.sh"
exe=$1; shift; [ "${1:-}" = -- ] && shift
: "${WINE:?}" "${WINEPREFIX:?}" "${WINESERVER:?}"
work=$(mktemp -d) server_pid=
trap '"$WINESERVER" -k 2>/dev/null; stop_pid "$server_pid"; "$WINESERVER" -w 2>/dev/null; rm -rf "$work"' EXIT

# The server stays for the whole test, as on a desktop where Wine is in use.
# Left to itself, each program started one when none ran and it ended with
# the last: on a busy machine that start took seconds, and now and then a
# program hung in it before any of its code ran. It runs without root's right
# to read every file, so that a file no one may read is refused as for a user
# (the server opens the files its programs ask for).
"$here/../support/as-user.sh" "$WINESERVER" -f -p </dev/null >/dev/null 2>&1 &
server_pid=$!
# Ready once its socket is made, in the folder it works in. Seen once is
# enough: it then steps into the prefix now and then to read the registry.
if ! until_ok --while "$server_pid" 30 test -S "/proc/$server_pid/cwd/socket"; then
  ended "$server_pid" && { echo "with-wine: the wineserver ended at its start" >&2; exit 1; }
  echo "with-wine: the wineserver did not start within 30 s (in $(readlink "/proc/$server_pid/cwd"), waiting in $(cat "/proc/$server_pid/wchan"))" >&2; exit 1
fi
# The prefix's own processes (services, the desktop) start here and stay
# with the server, their output going nowhere: started by a test's program,
# they would keep a pipe that reads its output open.
"$here/wine-run.sh" wineboot </dev/null >/dev/null 2>&1

printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$here/wine-run.sh" "$exe" >"$work/pelorin"
chmod +x "$work/pelorin"
# Without a window manager Wine draws a tool window's frame inside its X
# window (tests/support/keys.sh knows where the client area starts then).
export PELORIN=$work/pelorin PELORIN_FRAME=wine WINDOW_WAIT=60
"$@"

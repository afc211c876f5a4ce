#!/usr/bin/env bash
# Runs a test command against the Windows program under Wine: sets what the
# shared end-to-end helpers need and ends this prefix's wineserver afterwards.
#   with-wine.sh EXE -- COMMAND [ARGS...]   (under with-servers.sh)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$1; shift; [ "${1:-}" = -- ] && shift
: "${WINE:?}" "${WINEPREFIX:?}" "${WINESERVER:?}"
work=$(mktemp -d)
trap '"$WINESERVER" -k 2>/dev/null; "$WINESERVER" -w 2>/dev/null; rm -rf "$work"' EXIT
printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$here/wine-run.sh" "$exe" >"$work/pelorin"
chmod +x "$work/pelorin"
# Without a window manager Wine draws a tool window's frame inside its X
# window (tests/support/keys.sh knows where the client area starts then).
export PELORIN=$work/pelorin PELORIN_FRAME=wine WINDOW_WAIT=60
"$@"

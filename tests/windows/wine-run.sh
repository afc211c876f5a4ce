#!/usr/bin/env bash
# Runs a Windows program under the Wine of this test run: wine-run.sh EXE [ARGS...]
# WINE is the loader (wine for the 32-bit build, wine64 for the 64-bit one),
# WINEPREFIX the prefix made for the run.
: "${WINE:?}" "${WINEPREFIX:?}"
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
exec "$WINE" "$@"

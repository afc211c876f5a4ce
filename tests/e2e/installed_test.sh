#!/usr/bin/env bash
# The installed package, started as its menu entry starts it (its Exec in its
# Path): a key clicked and a number dialled are heard, and Alt+E ends it with 0.
set -uo pipefail
. "$(dirname "$0")/../support/testlib.sh"
entry=/usr/share/applications/org.pelorin.Pelorin.desktop
[ -f "$entry" ] || fail "no desktop entry at $entry"
PELORIN=$(command -v "$(sed -n 's/^Exec=//p' "$entry")") || fail "the entry's Exec is not on PATH"
folder=$(sed -n 's/^Path=//p' "$entry")
work=$(mktemp -d)
trap 'stop_pid "${APP_PID:-}" "${REC_PID:-}" "${WITNESS_PID:-}"; rm -rf "$work"' EXIT

start_pelorin "$folder"
wid=$(window_of Pelorin) || true
[ -n "$wid" ] || fail "the installed program shows no window"
xdotool windowfocus --sync "$wid"
start_recording "$work/heard.raw"
click_at "$wid" ${key_at[5]}
click_at "$wid" $dial_box
xdotool type '1-2'
xdotool key Return
sleep 1
expect_heard 512 "clicked 5 and dialled 1-2"
pass "the installed program plays its installed tones"
xdotool key alt+e
wait_exit "$APP_PID"
[ "$EXIT_CODE" = 0 ] || fail "Alt+E: exit code $EXIT_CODE"
pass "the installed program ends with exit code 0"

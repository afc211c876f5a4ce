#!/usr/bin/env bash
# The keyboard on the real window, heard: one path through the keypad with
# the arrows, Enter, Space, Escape and Tab, and a number typed into the dial
# box and dialled with Enter. Every keyboard rule is judged on its own by the
# window's rules test (tests/rules); this hears that the toolkit's keys reach
# them, on Linux and under Wine (tests/windows).
set -uo pipefail
. "$(dirname "$0")/../support/testlib.sh"
: "${PELORIN:?}" "${PELORIN_TONES:?}"
work=$(mktemp -d)
trap 'stop_pid "${APP_PID:-}" "${REC_PID:-}" "${WITNESS_PID:-}"; rm -rf "$work"' EXIT
"$PELORIN_TONES" make "$work/tones" || fail "cannot make tone files"

start_pelorin "$work/tones"
wid=$(window_of Pelorin) || true
[ -n "$wid" ] || fail "no window titled Pelorin ($(program_state))"
xdotool windowfocus --sync "$wid"
start_recording "$work/keys.raw"
# 1 clicked; Right to 2 and Enter; Space on 2; Down to 3 and Enter; Escape
# does nothing; pound clicked; Tab wraps to the dial box; 45 typed, Enter dials.
click_at "$wid" ${key_at[1]}
sleep 0.4
xdotool key --delay 250 Right Return space Down Return Escape
click_at "$wid" ${key_at['#']}
sleep 0.4
xdotool key --delay 150 Tab 4 5 Return
sleep 0.8
expect_heard '1223#45' "the keyboard's path through the keypad"
pass "the arrows, Enter, Space, Escape and Tab reach the window's rules, and Enter dials the typed number"
kill "$APP_PID"; wait_exit "$APP_PID"

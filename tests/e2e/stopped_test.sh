#!/usr/bin/env bash
# A program that was stopped (SIGSTOP, as a debugger, a terminal's Ctrl+Z or
# a paused machine stop it) 1 s into a 3 s tone, a key clicked meanwhile, and
# continued 5 s later goes on: no error box, the tone plays on to its end
# (heard in two parts, since the sound server ran dry meanwhile) and the
# key plays after it. The same scenario on every sound route and under Wine.
set -uo pipefail
. "$(dirname "$0")/../support/testlib.sh"
: "${PELORIN:?}" "${PELORIN_TONES:?}"
tones=$(mktemp -d)
trap 'kill -CONT "${APP_PID:-}" 2>/dev/null; stop_pid "${APP_PID:-}"; rm -rf "$tones"' EXIT
"$PELORIN_TONES" make "$tones" --tone-ms 3000 --silence-ms 100 >/dev/null || fail "cannot make tone files"

start_pelorin "$tones"
wid=$(window_of Pelorin) || fail "no window titled Pelorin ($(program_state))"
start_recording "$tones/stopped.raw"
click_at "$wid" ${key_at[8]}
sleep 1
kill -STOP "$APP_PID"
until_ok 5 grep -q '^State:.*stopped' "/proc/$APP_PID/status" || fail "the program did not stop ($(program_state))"
# The window system keeps the click for the program until it runs again.
click_at "$wid" ${key_at[6]}
sleep 5
kill -CONT "$APP_PID"
# Long enough for the rest of the 8 and the 6 to play.
box=$(box_beside "$wid") && fail "an error box came after the program went on: '$(xdotool getwindowname "$box")'"
expect_heard 886 "stopped 1 s into the 8 for 5 s, a 6 clicked meanwhile"
click_at "$wid" ${key_at[Exit]}
wait_exit "$APP_PID"
[ "$EXIT_CODE" = 0 ] || fail "Exit after it went on: exit code $EXIT_CODE"
pass "stopped 1 s into a tone for 5 s: no box, the tone plays to its end, the key clicked meanwhile after it"

#!/usr/bin/env bash
# The whole program as a user meets it: the real executable in a folder of
# generated tone files, driven under Xvfb with xdotool only, and judged by
# what a real DTMF decoder hears at the audio server's null sink.
set -uo pipefail
. "$(dirname "$0")/../support/testlib.sh"
: "${PELORIN:?}" "${PELORIN_TONES:?}"
work=$(mktemp -d)
trap 'stop_pid "${APP_PID:-}" "${REC_PID:-}" "${WITNESS_PID:-}"; rm -rf "$work"' EXIT
tones=$work/tones
"$PELORIN_TONES" make "$tones" || fail "cannot make tone files"

start_pelorin "$tones"
wid=$(window_of Pelorin) || true
[ -n "$wid" ] || fail "no window titled Pelorin ($(program_state))"
xdotool windowfocus --sync "$wid"

# Each of the twelve keys clicked, quickly: clicks made while a tone plays
# wait for it, so all twelve are heard, in order.
start_recording "$work/keys.raw"
for k in 1 2 3 4 5 6 7 8 9 0 '*' '#'; do click_at "$wid" ${key_at[$k]}; done
sleep 3.5 # twelve tones of 170 ms, with room for a slow machine
expect_heard '1234567890*#' "twelve keys clicked"
pass "each key clicked plays its own tone"

# A typed string with separators, A to D and lower-case letters, dialled with Enter.
click_at "$wid" $dial_box
start_recording "$work/dial.raw"
xdotool type --delay 20 '+1 (2A) b-C3 d#D'
xdotool key Return
sleep 1.8
expect_heard '12AC3#D' "dialled '+1 (2A) b-C3 d#D'"
pass "a dial string plays its keys and passes over the rest"

# Tab from the dial box to key 1 (Dial, Exit, 1), Enter presses it; Enter again repeats it.
click_at "$wid" $dial_box
start_recording "$work/tab.raw"
xdotool key Tab Tab Tab Return
sleep 0.4
xdotool key Return
sleep 0.4
expect_heard 11 "Tab to key 1 and Enter twice"
pass "Tab reaches the keys and Enter presses the focused one"

# A missing tone file in the middle of a dial: the first key is heard, the
# box appears, the rest is not played; after OK the program dials again.
mv "$tones/5.WAV" "$work/5.WAV"
click_at "$wid" $dial_box
xdotool key ctrl+a BackSpace
start_recording "$work/missing.raw"
xdotool type '456'
xdotool key Return
box=$(box_beside "$wid") || fail "no error box for the missing 5.WAV"
xdotool windowfocus --sync "$box" key Return
sleep 0.3
[ -z "$(xdotool search --onlyvisible --name '^Pelorin$' 2>/dev/null | grep -v "^$wid\$")" ] || fail "OK did not close the box"
mv "$work/5.WAV" "$tones/5.WAV"
xdotool windowfocus --sync "$wid"
click_at "$wid" $dial_box
xdotool key ctrl+a BackSpace
xdotool type '78'
xdotool key Return
sleep 0.8
expect_heard 478 "dial 456 with 5.WAV missing, then 78"
pass "a missing file shows the box, stops the dial, and the next dial plays"

# Alt+E ends the program with exit code 0.
xdotool key alt+e
wait_exit "$APP_PID"
[ "$EXIT_CODE" = 0 ] || fail "Alt+E: exit code $EXIT_CODE"
pass "Alt+E ends with exit code 0"

#!/usr/bin/env bash
# The whole program as a user meets it: the real executable in a folder of
# generated tone files, driven under Xvfb with xdotool only, and judged by
# what a real DTMF decoder hears at the audio server's null sink.
set -uo pipefail
. "$(dirname "$0")/../support/testlib.sh"
: "${PELORIN:?}" "${PELORIN_TONES:?}" "${TONESPANS:?}"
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

# Files of 0.1, 1.5 and 3 s, as a user's own may be: a sink may take 2 s of a
# tone ahead of its clock (the ahead sink), and a long tone still plays to its
# end. The three keys and 1 clicked, each during the tone before it, then
# the four dialled: no box, the tones heard in order, and the last began no
# sooner after the first than the three files last together.
long_tones=("4 770 1209 100" "6 770 1477 1500" "9 852 1477 3000")
long_ms=0
for t in "${long_tones[@]}"; do
  read -r key low high ms <<<"$t"
  sox -n -r 8000 -c 1 -b 16 "$tones/$key.WAV" synth "$((ms / 1000)).$(printf %03d $((ms % 1000)))" \
    sine "$low" sine "$high" remix - gain -3 pad 0 0.07 2>/dev/null || fail "sox cannot make a $ms ms $key.WAV"
  long_ms=$((long_ms + ms))
done
# heard_whole KEYS WHAT: the recording heard KEYS, no box came, and the last
# tone began no sooner than the files before it could play (long_ms); adds
# when it began to spans.
spans=
heard_whole() {
  local heard first last
  until_heard "$1" || true
  stop_recording
  [ -z "$(xdotool search --onlyvisible --name '^Pelorin$' 2>/dev/null | grep -v "^$wid\$")" ] ||
    fail "$2: an error box ($(program_state))"
  heard=$(decoded "$REC_FILE")
  [ "$heard" = "$1" ] || fail "$(heard_wrong "$1" "$heard" "$2")"
  read -r first last < <("$TONESPANS" "$REC_FILE" | awk 'NR == 1 { f = $1 } { l = $1 } END { print f, l }')
  [ $((last - first)) -ge $long_ms ] ||
    fail "$2: the last tone began $((last - first)) ms after the first, before the files before it ($long_ms ms)"
  spans+="${spans:+, }$((last - first)) ms"
}
start_recording "$work/long-clicked.raw"
for key in 4 6 9 1; do click_at "$wid" ${key_at[$key]}; done
heard_whole 4691 "keys of 0.1, 1.5 and 3 s clicked, then 1"
click_at "$wid" $dial_box
xdotool key ctrl+a BackSpace
start_recording "$work/long-dialled.raw"
xdotool type 4691
xdotool key Return
heard_whole 4691 "keys of 0.1, 1.5 and 3 s dialled, then 1"
pass "keys of 0.1, 1.5 and 3 s, clicked or dialled, play to their ends in order with no box (1 began $spans after the first)"

# Alt+E ends the program with exit code 0.
xdotool key alt+e
wait_exit "$APP_PID"
[ "$EXIT_CODE" = 0 ] || fail "Alt+E: exit code $EXIT_CODE"
pass "Alt+E ends with exit code 0"

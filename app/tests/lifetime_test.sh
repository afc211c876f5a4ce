#!/usr/bin/env bash
# The real program's life: the caption, the ways it ends and their exit codes,
# and a start without an audio device or without a window system.
set -uo pipefail
. "$(dirname "$0")/../../tests/support/testlib.sh"
SERVER=$(cd "$(dirname "$0")/../../tests/support" && pwd)/audio-server.sh
: "${PELORIN:?}" "${PELORIN_TONES:?}" "${WM_CLOSE:?}" "${TONESPANS:?}" "${XPING:?}"
tones=$(mktemp -d)
trap 'rm -rf "$tones"' EXIT
"$PELORIN_TONES" make "$tones" || fail "cannot make tone files"

# ok_then_heard BOX WHAT: OK on the error box BOX, then key 8 of the window
# $wid is clicked and heard.
ok_then_heard() {
  xdotool windowfocus --sync "$1" key Return
  sleep 0.5
  start_recording "$tones/next.raw"
  click_at "$wid" ${key_at[8]}
  sleep 0.5
  expect_heard 8 "$2"
}

# Exit (a click at its position), the close box, Alt+E, SIGTERM: each ends with 0.
for how in exit-button close-box alt-e sigterm; do
  start_pelorin "$tones"
  wid=$(window_of Pelorin) || true
  [ -n "$wid" ] || fail "$how: no window titled Pelorin ($(program_state))"
  [ -z "$(xdotool search --name '^Form1$' 2>/dev/null)" ] || fail "$how: a window is titled Form1"
  case $how in
  exit-button) click_at "$wid" ${key_at[Exit]} ;;
  close-box) "$WM_CLOSE" "$wid" ;;
  alt-e) xdotool windowfocus --sync "$wid" key alt+e ;;
  sigterm) kill -TERM "$APP_PID" ;;
  esac
  wait_exit "$APP_PID"
  [ "$EXIT_CODE" = 0 ] || fail "$how: exit code $EXIT_CODE"
  pass "$how ends with exit code 0"
done

# A quit signal or the close box in the middle of a long dial ends the program
# at once with 0: the tone stops, the rest of the dial is abandoned, no box.
TONES=$tones
ends_at_once sigterm eval 'kill -TERM "$APP_PID"'
ends_at_once close-box eval '"$WM_CLOSE" "$WID"'

# SIGTERM while the error box waits for OK: the box goes, the program ends with 0.
mv "$tones/5.WAV" "$tones/5.away"
start_pelorin "$tones"
wid=$(window_of Pelorin)
click_at "$wid" ${key_at[5]}
box=$(box_beside "$wid") || fail "no error box for the missing 5.WAV"
kill -TERM "$APP_PID"
wait_exit "$APP_PID"
[ "$EXIT_CODE" = 0 ] || fail "SIGTERM with the error box open: exit code $EXIT_CODE"
mv "$tones/5.away" "$tones/5.WAV"
pass "SIGTERM while the error box is open ends with 0"

# The audio server restarts while the program is idle: the device kept from
# the last tone is dead, and the next key opens a fresh one and is heard.
# With the server gone, the next key shows the box at once; with the server
# back, the next key is heard.
start_pelorin "$tones"
wid=$(window_of Pelorin)
click_at "$wid" ${key_at[5]}
sleep 0.5
"$SERVER" stop "$PELORIN_AUDIO_DIR"
"$SERVER" start "$PELORIN_AUDIO_DIR" || fail "the audio server did not start again"
start_recording "$tones/restart.raw"
click_at "$wid" ${key_at[6]}
sleep 0.5
expect_heard 6 "the first key after the audio server restarted"
"$SERVER" stop "$PELORIN_AUDIO_DIR"
t0=$(date +%s%N)
click_at "$wid" ${key_at[7]}
box=$(box_beside "$wid") || fail "no error box for a key with the audio server gone"
box_ms=$(( ($(date +%s%N) - t0) / 1000000 ))
[ "$box_ms" -lt 2000 ] || fail "the error box came ${box_ms} ms after the key, not at once"
"$SERVER" start "$PELORIN_AUDIO_DIR" || fail "the audio server did not start again"
ok_then_heard "$box" "the first key with the audio server back"
kill -TERM "$APP_PID"
wait_exit "$APP_PID"
[ "$EXIT_CODE" = 0 ] || fail "SIGTERM after the server came back: exit code $EXIT_CODE"
pass "a device lost while idle is opened again for the next key; with no server the key shows the box (${box_ms} ms), and the next key after it is heard"

# The audio server hangs (its processes stopped): the first key (whose open
# sets the device up) and a key later end with the error box within about
# 2 s; a dial under way when it hangs within about 4 s, since a tone's drain
# may wait for what a server holds ahead of its clock (2 s) before it counts
# as unanswered. The window answers the
# desktop's ping meanwhile (it waits for the device through the wait hook,
# whether it opens a file or plays a tone); once the server goes on the next
# key is heard. A quit signal while the server still hangs ends the program
# at once, with 0.
start_pelorin "$tones"
wid=$(window_of Pelorin)
sleep 0.5
for when in first-key idle mid-dial; do
  bound=3000
  [ "$when" = mid-dial ] && bound=5000
  "$XPING" "$wid" $((bound / 1000 + 1)) >"$tones/ping" &
  ping_pid=$!
  if [ "$when" != mid-dial ]; then
    "$SERVER" freeze "$PELORIN_AUDIO_DIR"
    t0=$(date +%s%N)
    click_at "$wid" ${key_at[7]}
  else
    click_at "$wid" $dial_box
    xdotool key ctrl+a BackSpace
    xdotool type '1234567890'
    xdotool key Return
    sleep 0.5
    "$SERVER" freeze "$PELORIN_AUDIO_DIR"
    t0=$(date +%s%N)
  fi
  # Waited for past the bound, so that a late box is told as late.
  box=$(box_beside "$wid" $((bound / 1000 + 2))) || fail "no error box for a key with the audio server hung ($when)"
  box_ms=$(( ($(date +%s%N) - t0) / 1000000 ))
  [ "$box_ms" -lt "$bound" ] || fail "the error box came ${box_ms} ms after the server hung ($when)"
  wait "$ping_pid"
  read -r _ _ _ _ _ ping_ms <"$tones/ping"
  # Far below the 2 s of a window that waited for the device without the hook.
  [ "${ping_ms:-9999}" -lt 1000 ] || fail "the window left the desktop's ping unanswered for ${ping_ms} ms ($when): $(cat "$tones/ping")"
  "$SERVER" thaw "$PELORIN_AUDIO_DIR"
  ok_then_heard "$box" "the first key after the audio server went on ($when)"
  pass "the audio server hung $when: the error box after ${box_ms} ms, the ping answered within ${ping_ms} ms; once it goes on the next key is heard"
done
"$SERVER" freeze "$PELORIN_AUDIO_DIR"
click_at "$wid" ${key_at[9]}
box=$(box_beside "$wid") || fail "no error box for a key with the audio server hung"
kill -TERM "$APP_PID"
wait_exit "$APP_PID" 5
"$SERVER" thaw "$PELORIN_AUDIO_DIR"
[ "$EXIT_CODE" = 0 ] || fail "SIGTERM with the audio server hung: exit code $EXIT_CODE"
pass "SIGTERM with the audio server hung ends with 0"

# No audio device at start: the report, no keypad window, exit code 1.
start_pelorin "$tones" $PELORIN_NO_AUDIO
box=$(window_of Anwendungsfehler) || true
[ -n "$box" ] || fail "no start-up failure box"
[ "$(xdotool getwindowname "$box")" = Anwendungsfehler ] || fail "the start-up failure box is titled '$(xdotool getwindowname "$box")'"
[ -z "$(xdotool search --onlyvisible --name '^Pelorin$' 2>/dev/null)" ] || fail "the keypad window was shown"
xdotool windowfocus --sync "$box" key Return
wait_exit "$APP_PID"
[ "$EXIT_CODE" = 1 ] || fail "start without audio: exit code $EXIT_CODE"
grep -q 'EMCIDeviceError' "$APP_ERR" && grep -q 'audio device cannot be opened' "$APP_ERR" ||
  fail "standard error does not name the error: $(cat "$APP_ERR")"
pass "no audio device: reported, no window, exit code 1"

# SIGTERM while that report waits for OK still ends the failed start, with 1.
start_pelorin "$tones" $PELORIN_NO_AUDIO
box=$(window_of Anwendungsfehler) || true
[ -n "$box" ] || fail "no start-up failure box"
kill -TERM "$APP_PID"
wait_exit "$APP_PID"
[ "$EXIT_CODE" = 1 ] || fail "SIGTERM on the start-up failure box: exit code $EXIT_CODE"
pass "SIGTERM on the start-up failure box ends with 1"

# No window system to start on: exit code 1 and one line naming the cause, never Qt's abort.
for how in "no display" "no such plugin"; do
  case $how in
  "no display") start_pelorin "$tones" -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM; cause="neither WAYLAND_DISPLAY nor DISPLAY" ;;
  "no such plugin") start_pelorin "$tones" QT_QPA_PLATFORM=nonesuch; cause='"nonesuch"' ;;
  esac
  wait_exit "$APP_PID"
  [ "$EXIT_CODE" = 1 ] || fail "$how: exit code $EXIT_CODE, not 1"
  said=$(grep -v '^ALSA lib' "$APP_ERR")
  [ "$(wc -l <<<"$said")" = 1 ] && [[ $said == "Anwendungsfehler: "*"Cannot open a window: "*"$cause"* ]] ||
    fail "$how: standard error says: $said"
  pass "$how: exit code 1 and one line: $said"
done

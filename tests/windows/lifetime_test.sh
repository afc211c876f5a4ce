#!/usr/bin/env bash
# The Windows program's life and window under Wine: caption, frame and client
# size, the keyboard rules of the keypad (judged by what is heard), the error
# box, the ways it ends and their exit codes, the end of the session, a start
# without an audio driver, and the layout at 150 %. Run by with-wine.sh.
set -uo pipefail
. "$(dirname "$0")/../support/e2e.sh"
: "${PELORIN:?}" "${PELORIN_TONES:?}" "${WM_CLOSE:?}" "${TONESPANS:?}" "${WINE:?}" "${WINESERVER:?}"
tones=$(mktemp -d)
trap 'kill "${APP_PID:-}" "${REC_PID:-}" 2>/dev/null; rm -rf "$tones"' EXIT
"$PELORIN_TONES" make "$tones" || fail "cannot make tone files"
declare -A key_at=(
  [1]="21 34" [2]="51 34" [3]="81 34" [4]="21 70" [5]="51 70" [6]="81 70"
  [7]="21 106" [8]="51 106" [9]="81 106" ['*']="21 142" [0]="50 142" ['#']="81 142"
)
dial_box="57 175"

# geometry WINDOW: "WIDTHxHEIGHT" of its X window (Wine's frame included).
geometry() { xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }

start_pelorin "$tones"
wid=$(window_of Pelorin) || true
[ -n "$wid" ] || fail "no window titled Pelorin"
[ -z "$(xdotool search --name '^Form1$' 2>/dev/null)" ] || fail "a window is titled Form1"
# A tool window's frame: 3 pixels each side, a 16-pixel small caption.
[ "$(geometry "$wid")" = 121x240 ] || fail "the window is $(geometry "$wid"), not a 115x218 client in a tool frame"
pass "caption Pelorin, a 115x218 client area in a tool-window frame"

# The keyboard, each rule judged by what it makes heard:
#   NAME | START (a key to click, or "dial" for the dial box) | KEYS | HEARD
rules=(
  "Right from 1 goes to 2|1|Right Return|12"
  "Down goes on in tab order, 9 to star|9|Down Return|9*"
  "Right wraps from pound to 1|#|Right Return|#1"
  "Left wraps from 1 to pound|1|Left Return|1#"
  "Up from 0 to star|0|Up Return|0*"
  "Tab from 9 to star|9|Tab Return|9*"
  "Tab wraps from pound to the dial box, Enter dials|#|Tab Return|#"
  "Shift+Tab from the dial box to pound|dial|shift+Tab Return|#"
  "Space presses the focused key|7|space|77"
  "digits on a key play nothing|5|7 8 numbersign|5"
  "Escape does nothing|4|Escape Return|44"
  "from Exit, Right reaches the group box, Enter there dials|dial|Tab Tab Right Return|"
)
for rule in "${rules[@]}"; do
  IFS='|' read -r name start keys heard <<<"$rule"
  xdotool windowfocus --sync "$wid"
  click_at "$wid" $dial_box
  xdotool key ctrl+a BackSpace
  start_recording "$tones/rule.raw"
  if [ "$start" = dial ]; then
    click_at "$wid" $dial_box
  else
    click_at "$wid" ${key_at[$start]}
  fi
  sleep 0.4
  # shellcheck disable=SC2086
  xdotool key --delay 150 $keys
  sleep 0.6
  expect_heard "$heard" "$name"
  kill -0 "$APP_PID" 2>/dev/null || fail "$name: the program ended"
  pass "$name"
done

# The dial box holds a number: from Exit, Right to the group box and Enter dials it.
click_at "$wid" $dial_box
xdotool type 36
start_recording "$tones/group.raw"
xdotool key --delay 150 Tab Tab Right Return
sleep 0.8
expect_heard 36 "Enter on the group box"
pass "Enter on the group box dials"

# A missing tone file: the box titled Pelorin, and after OK the program goes on.
mv "$tones/8.WAV" "$tones/8.away"
click_at "$wid" ${key_at[8]}
box=$(box_beside "$wid") || fail "no error box for the missing 8.WAV"
xdotool windowfocus --sync "$box" key Return
sleep 0.5
mv "$tones/8.away" "$tones/8.WAV"
start_recording "$tones/after.raw"
click_at "$wid" ${key_at[8]}
sleep 0.5
expect_heard 8 "a key after the error box"
pass "a missing file shows the box titled Pelorin; after OK the keypad plays"

# A plain e on a key clicks Exit: exit code 0.
click_at "$wid" ${key_at[5]}
sleep 0.3
xdotool key e
wait_exit "$APP_PID" 10
[ "$EXIT_CODE" = 0 ] || fail "e on a key: exit code $EXIT_CODE"
pass "e on a key ends with exit code 0"

# The close box, idle: exit code 0.
start_pelorin "$tones"
wid=$(window_of Pelorin)
"$WM_CLOSE" "$wid"
wait_exit "$APP_PID" 10
[ "$EXIT_CODE" = 0 ] || fail "close box: exit code $EXIT_CODE"
pass "the close box ends with exit code 0"

# In the middle of a dial, the close box and the end of the session end it at once.
TONES=$tones
ends_at_once close-box eval '"$WM_CLOSE" "$WID"'
# wineboot is itself a Windows program, which takes its time to start.
ends_at_once end-of-session +1000 eval '"$WINE" wineboot --end-session >/dev/null 2>&1 &'

# No audio driver: the start-up report, no keypad window, exit code 1.
start_pelorin "$tones" WINEDLLOVERRIDES="mscoree,mshtml=;winepulse.drv,winealsa.drv,wineoss.drv=d"
box=$(window_of Anwendungsfehler) || true
[ -n "$box" ] || fail "no start-up failure box without an audio driver"
[ -z "$(xdotool search --onlyvisible --name '^Pelorin$' 2>/dev/null)" ] || fail "the keypad window was shown"
xdotool windowfocus --sync "$box" key Return
wait_exit "$APP_PID" 20
[ "$EXIT_CODE" = 1 ] || fail "no audio driver: exit code $EXIT_CODE"
pass "no audio driver: the Anwendungsfehler box, no window, exit code 1"

# At 150 % (144 dpi) the layout is scaled: the client area 172-173 x 327.
"$WINESERVER" -k; "$WINESERVER" -w
"$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
"$WINESERVER" -k; "$WINESERVER" -w
start_pelorin "$tones"
wid=$(window_of Pelorin)
sleep 1
size=$(geometry "$wid")
import -window "$wid" "${SHOT_DIR:-/tmp}/pelorin-144dpi.png" 2>/dev/null || true
"$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
kill "$APP_PID"; wait_exit "$APP_PID"
w=${size%x*} h=${size#*x}
# The frame is scaled too: 3 pixels become 4 or 5 each side, the caption 16 becomes 24.
[ "$w" -ge 178 ] && [ "$w" -le 185 ] && [ "$h" -ge 350 ] && [ "$h" -le 360 ] ||
  fail "at 144 dpi the window is $size"
pass "at 144 dpi the window is $size, its layout scaled by 1.5"

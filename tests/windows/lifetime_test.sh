#!/usr/bin/env bash
# The Windows program's life and window under Wine: caption, frame and client
# size, the error box, the ways it ends and their exit codes, the end of the
# session, a start without an audio driver, and the layout at 150 %. Run by
# with-wine.sh. Its keyboard rules are the shared tests/e2e/keyboard_test.sh.
set -uo pipefail
. "$(dirname "$0")/../support/testlib.sh"
: "${PELORIN:?}" "${PELORIN_TONES:?}" "${WM_CLOSE:?}" "${TONESPANS:?}" "${END_SESSION:?}" "${WINE:?}" "${WINESERVER:?}"
tones=$(mktemp -d)
trap 'stop_pid "${APP_PID:-}" "${ENDER_PID:-}" "${REC_PID:-}" "${WITNESS_PID:-}"; rm -rf "$tones"' EXIT
"$PELORIN_TONES" make "$tones" || fail "cannot make tone files"

# geometry WINDOW: "WIDTHxHEIGHT" of its X window (Wine's frame included).
geometry() { xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }

start_pelorin "$tones"
wid=$(window_of Pelorin) || true
[ -n "$wid" ] || fail "no window titled Pelorin ($(program_state))"
[ -z "$(xdotool search --name '^Form1$' 2>/dev/null)" ] || fail "a window is titled Form1"
# A tool window's frame: 3 pixels each side, a 16-pixel small caption.
[ "$(geometry "$wid")" = 121x240 ] || fail "the window is $(geometry "$wid"), not a 115x218 client in a tool frame"
pass "caption Pelorin, a 115x218 client area in a tool-window frame"

# A missing tone file: the box titled Pelorin, and after OK the program goes on.
xdotool windowfocus --sync "$wid"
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
# The session's end comes from a helper started ahead: a Windows program's
# start has taken over three seconds on a busy machine.
mkfifo "$tones/to-ender" "$tones/from-ender"
$END_SESSION <"$tones/to-ender" >"$tones/from-ender" 2>"$tones/end-session.err" &
ENDER_PID=$!
exec 7>"$tones/to-ender" 8<"$tones/from-ender"
read -r -t 60 ready <&8 && [ "${ready%$'\r'}" = ready ] || fail "the helper that ends the session did not start"
ends_at_once end-of-session eval 'echo >&7'
exec 7>&- 8<&-
wait_exit "$ENDER_PID" 10
[ "$EXIT_CODE" = 0 ] || fail "the session's end was not sent ($EXIT_CODE): $(cat "$tones/end-session.err")"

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

#!/usr/bin/env bash
# The keypad as the screen reader Orca reads it, on a desktop with the screen
# reader on (session bus, accessibility bus, mutter, Orca), walked by keyboard
# and judged by what Orca says: every Tab stop from Dial to zero, each key its
# name first and its letters after; five pressed with Space is heard; Space on
# seven, whose file is gone, brings the error box, read as its title, its
# message once and OK; Enter on OK brings the focus back to seven; Alt+E ends
# the program with 0.
set -uo pipefail
. "$(dirname "$0")/../support/testlib.sh"
: "${PELORIN:?}" "${PELORIN_TONES:?}"
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
bus_pid= launcher_pid= wm_pid= speechd_pid= orca_pid=
cleanup() {
  local status=$?
  if [ $status != 0 ] && [ -s "$work/orca.log" ]; then
    echo "Orca said:" >&2; grep "SPEECH OUTPUT" "$work/orca.log" >&2
  fi
  stop_pid "${APP_PID:-}" "${REC_PID:-}" "${WITNESS_PID:-}"
  # Orca ignores SIGTERM.
  stop_pid -KILL "$orca_pid"
  stop_pid "$speechd_pid" "$wm_pid"
  # The launcher and the accessibility bus and registry it started share its process group.
  [ -n "$launcher_pid" ] && kill -- -"$launcher_pid" 2>/dev/null
  stop_pid "$bus_pid"
  rm -rf "$work"
}
trap cleanup EXIT

"$PELORIN_TONES" make "$work/tones" >/dev/null || fail "cannot make tone files"
rm "$work/tones/7.WAV"

dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" >/dev/null 2>&1 &
bus_pid=$!
until_ok 10 test -s "$work/bus" || fail "no session bus"
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
setsid /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
launcher_pid=$!
until_ok 20 gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
  --method org.freedesktop.DBus.Properties.Set org.a11y.Status ScreenReaderEnabled '<true>' ||
  fail "no accessibility bus"

# Without a window manager Orca announces nothing at start and the focus is lost after the box.
mutter --x11 --replace --sm-disable >"$work/mutter.log" 2>&1 &
wm_pid=$!
wm_up() { xprop -root -notype _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
until_ok 20 wm_up || { cat "$work/mutter.log" >&2; fail "mutter did not start"; }

# Orca's speech server. What Orca says is judged from its own log; the server
# still needs a sound device, and gets a sink of its own so that the recording
# of the keypad's tones holds the tones alone.
pactl load-module module-null-sink sink_name=speech >/dev/null || fail "cannot make a sink for speech"
PULSE_SINK=speech speech-dispatcher --run-single --timeout 0 --socket-path "$work/speechd.sock" \
  --log-dir "$work" >/dev/null 2>&1 &
speechd_pid=$!
until_ok 10 test -S "$work/speechd.sock" || { cat "$work/speech-dispatcher.log" >&2; fail "speech-dispatcher did not start"; }

log=$work/orca.log
SPEECHD_ADDRESS=unix_socket:$work/speechd.sock /usr/bin/python3 "$here/orca/run-orca.py" 2>"$log" &
orca_pid=$!

# spoken FROM [TO]: what Orca said in lines FROM+1 to TO of its log, one utterance
# a line, normalised to lower-case words; its echo of each key ("tab ", with a
# blank before the voice) left out.
spoken() {
  sed -n "$(($1 + 1)),${2:-\$}p" "$log" |
    sed -n "s/^[0-9:.]* - SPEECH OUTPUT: '\(.*\)'\( voice=[a-z]*\)\?{.*$/\1/p" |
    tr '[:upper:]' '[:lower:]' | sed 's/[^a-z0-9]\+/ /g; s/^ //; s/ $//'
}
lines() { wc -l <"$log"; }
flat() { tr '\n' ' ' <<<"$1" | sed 's/ *$//'; }
# said_by FROM TEXT: whether what Orca said since FROM ends with TEXT.
said_by() { [[ " $(flat "$(spoken "$1")")" == *" $2" ]]; }

until_ok 30 said_by 0 "screen reader on" || { cat "$log" >&2; fail "Orca did not start"; }

start_pelorin "$work/tones" QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
wid=$(window_of Pelorin 20) || fail "no window titled Pelorin"
xdotool windowactivate --sync "$wid"
# The window's first announcement is sometimes lost under load: it is waited
# for, not judged, so that it does not run into the first Tab's.
until_ok 15 said_by 0 "dial string text"

# step KEY EXPECTED [JUDGE WANTED]: presses KEY and waits until Orca has said
# EXPECTED (or, if that is nothing, has echoed the key). What Orca said at a
# step is judged when the next starts, so that anything said late counts, by
# JUDGE (default: exactly EXPECTED; WANTED says what it wants), apart from the
# window and the group box around the focus ("Pelorin dialog", "Keypad
# panel"), said as the focus enters them.
from= key= expected= judge= wanted=
step() {
  judge_step
  from=$(lines) key=$1 expected=$2 judge=${3:-exactly} wanted=${4:-"'$2'"}
  xdotool key "$key"
  if [ -n "$expected" ]; then
    until_ok 20 said_by "$from" "$expected" || judge_step
  else
    until_ok 20 echoed "$from" || fail "Orca did not echo $key"
  fi
}
echoed() { sed -n "$(($1 + 1)),\$p" "$log" | grep -q "SPEECH OUTPUT: '.* ' {"; }
judge_step() {
  [ -n "$key" ] || return 0
  local said
  said=$(spoken "$from" "$(lines)" | grep -v -x -e 'pelorin dialog' -e 'keypad panel')
  "$judge" "$said" || fail "after $key Orca said '$(flat "$said")', not $wanted"
  pass "$key: Orca said '$(flat "$said")'"
}
exactly() { [ "$(flat "$1")" = "$expected" ]; }
# The box: its title, its message once, and OK.
box_read() {
  local -a said
  mapfile -t said <<<"$1"
  [ ${#said[@]} = 3 ] && [[ ${said[0]} == alert* ]] && [[ ${said[1]} == *"7 wav"* ]] && [ "${said[2]}" = "ok push button" ]
}

step Tab "dial push button"
step Tab "exit push button"
step Tab "one push button"
step Tab "two push button abc"
step Tab "three push button def"
step Tab "four push button ghi"
step Tab "five push button jkl"
start_recording "$work/heard.raw"
step space ""
# This Tab comes while five plays: the program holds it until the tone ends,
# and Orca does not echo it; what Orca reads then is judged.
step Tab "six push button mno"
step Tab "seven push button pqrs"
step space "ok push button" box_read "alert, the message with 7.WAV once, 'ok push button'"
step Return "seven push button pqrs"
step Tab "eight push button tuv"
step Tab "nine push button wxyz"
step Tab "star push button"
step Tab "zero push button opr"
judge_step
xdotool key alt+e
wait_exit "$APP_PID" 10
[ "$EXIT_CODE" = 0 ] || fail "Alt+E: exit code $EXIT_CODE"
expect_heard 5 "Space on five, on seven (no file), Alt+E"
pass "five heard, nothing for seven; Alt+E ended the program with 0"

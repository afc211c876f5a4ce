#!/usr/bin/env bash
# The keypad for screen-reader users, through the desktop's accessibility bus:
# a private session bus and the AT-SPI bus launcher, the real program with
# accessibility on, walked by pyatspi (a11y.py) and judged by ear: Press on
# five, six pressed while five plays, and Dial with 12# are heard, a Press
# behind the error box is not.
# A11Y_WALK: the walk to run instead of a11y.py, on a platform whose screen
# readers ask the program itself (Windows: tests/windows/msaawalk.cpp).
set -uo pipefail
. "$(dirname "$0")/../support/testlib.sh"
: "${PELORIN:?}" "${PELORIN_TONES:?}"
work=$(mktemp -d)
bus_pid= launcher_pid=
cleanup() {
  stop_pid "${APP_PID:-}" "${REC_PID:-}" "${WITNESS_PID:-}"
  # The launcher and the accessibility bus and registry it started share its process group.
  [ -n "$launcher_pid" ] && kill -- -"$launcher_pid" 2>/dev/null
  stop_pid "$bus_pid"
  rm -rf "$work"
}
trap cleanup EXIT
"$PELORIN_TONES" make "$work/tones" >/dev/null || fail "cannot make tone files"
rm "$work/tones/7.WAV"

if [ -z "${A11Y_WALK:-}" ]; then
  A11Y_WALK="/usr/bin/python3 $(dirname "$0")/a11y.py"
  dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" >/dev/null 2>&1 &
  bus_pid=$!
  until_ok --while "$bus_pid" 5 test -s "$work/bus"
  export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
  [ -n "$DBUS_SESSION_BUS_ADDRESS" ] || fail "no session bus"
  setsid /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  launcher_pid=$!
  sleep 1
fi

start_pelorin "$work/tones" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
wid=$(window_of Pelorin) || fail "no window"
xdotool windowfocus --sync "$wid"
start_recording "$work/heard.raw"
$A11Y_WALK || fail "the accessibility walk failed"
expect_heard 5612# "Press on five and six, Dial with 12#, Press on four behind the box"
pass "heard five, six after it, and 12#, and nothing pressed behind the box"

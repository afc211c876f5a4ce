#!/usr/bin/env bash
# The window as drawn is the window as designed: a picture of the real window
# with a dial string typed must equal the reference picture pixel for pixel.
# After a change meant to alter the layout, refresh the reference on purpose:
#   ./scripts/screenshot.sh tests/data/keypad-qt.png
set -uo pipefail
. "$(dirname "$0")/../support/testlib.sh"
: "${PELORIN:?}" "${PELORIN_TONES:?}" "${REFERENCE:?}"
work=$(mktemp -d)
trap 'stop_pid "${APP_PID:-}"; rm -rf "$work"' EXIT
"$PELORIN_TONES" make "$work/tones" || fail "cannot make tone files"
start_pelorin "$work/tones"
wid=$(window_of Pelorin) || true
[ -n "$wid" ] || fail "no window titled Pelorin ($(program_state))"
# The pointer away from the keys: a desktop starts it at the screen's centre, over a key.
xdotool mousemove 0 0
xdotool windowfocus --sync "$wid" type "0800 555-1234"
# The caret blinks: a picture taken while it is off is taken again.
for try in 1 2 3; do
  sleep 0.2
  import -window "$wid" "$work/shot.png"
  differ=$(compare -metric AE "$REFERENCE" "$work/shot.png" "$work/diff.png" 2>&1)
  [ "$differ" = 0 ] && break
done
[ "$differ" = 0 ] || { cp "$work/shot.png" "$work/diff.png" /tmp/ 2>/dev/null; fail "the window differs from $REFERENCE in $differ pixels (see /tmp/shot.png, /tmp/diff.png)"; }
pass "the window is drawn as the reference picture, pixel for pixel"

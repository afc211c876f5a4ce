#!/usr/bin/env bash
# The window as a desktop's own compositor has it (tests/support/desktop.sh,
# with-servers.sh --desktop), driven by keyboard and judged by ear: the title
# "Pelorin", a close box and no maximize, a size it cannot change, centred on
# the screen; a dial heard; the error box modal, transient for the keypad
# and placed over it (where the desktop has those facts); OK, then Alt+E
# ends with 0. PICTURES: a folder where a picture of the screen with the box
# over the keypad is kept, to look at: window-DESKTOP.png.
set -uo pipefail
. "$(dirname "$0")/../support/testlib.sh"
: "${PELORIN:?}" "${PELORIN_TONES:?}" "${PELORIN_DESKTOP_DIR:?run under with-servers.sh --desktop}"
work=$(mktemp -d)
trap 'stop_pid "${APP_PID:-}" "${REC_PID:-}" "${WITNESS_PID:-}"; rm -rf "$work"' EXIT
"$PELORIN_TONES" make "$work/tones" >/dev/null || fail "cannot make tone files"
rm "$work/tones/7.WAV"
desktop() { "$(dirname "$0")/../support/desktop.sh" "$1" "$PELORIN_DESKTOP_DIR" "${@:2}"; }

# judge WHAT PYTHON: runs the check on the compositor's facts (screen,
# keypad, box: the window besides the keypad) and fails with what it prints.
judge() {
  local said
  said=$(desktop windows | python3 -c '
import json, sys
f = json.load(sys.stdin); ws = f["windows"]; screen = f["screen"]
keypad = next((w for w in ws if w["client"][2:] == [115, 218]), ws[0] if ws else None)
box = next((w for w in ws if w is not keypad), None)
'"$2") || fail "$1: $said"
}

# count_is N: whether the compositor has N windows titled Pelorin now.
count_is() {
  [ "$(desktop windows 2>/dev/null | python3 -c 'import json, sys; print(len(json.load(sys.stdin)["windows"]))' 2>/dev/null)" = "$1" ]
}
# windows N: waits up to 15 s until it has.
windows() { until_ok 15 count_is "$1"; }

start_pelorin "$work/tones"
windows 1 || fail "no window titled Pelorin: $(desktop windows)"
sleep 0.5 # the frame is placed once mapped
judge "the keypad" '
x, y, w, h = keypad["frame"]
centre = [screen[0] + max(0, (screen[2] - w) // 2), screen[1] + max(0, (screen[3] - h) // 2)]
wrong = [what for what, bad in [
    ("has no close box", keypad["close"] is False), ("can be maximized", keypad["maximize"]),
    ("can be resized", keypad["resize"]), ("draws its own frame", keypad["ownFrame"]),
    ("has a client area of %dx%d, not 115x218" % tuple(keypad["client"][2:]), keypad["client"][2:] != [115, 218]),
    ("is at %d,%d, not centred at %d,%d" % (x, y, *centre), abs(x - centre[0]) > 1 or abs(y - centre[1]) > 1),
    # what ties the window to its menu entry: the class its StartupWMClass names, or the desktop id itself
    ("is of class %s" % keypad["appClass"], keypad["appClass"] != ("Pelorin" if keypad["x11"] else "org.pelorin.Pelorin"))] if bad]
if wrong: print("the keypad " + ", ".join(wrong) + ": " + json.dumps(keypad)); sys.exit(1)'
pass "the keypad has its title, no maximize, a fixed 115x218 client area, centred on the screen, the menu entry's class"

# The focus starts in the dial box: 12 is heard, then 7, whose file is gone, brings the box.
start_recording "$work/dial.raw"
desktop type 127
desktop keys Return
windows 2 || fail "no error box for the missing 7.WAV"
expect_heard 12 "12 dialled, then 7 with no file"
sleep 0.5
judge "the error box" '
bx, by, bw, bh = box["frame"]; kx, ky, kw, kh = keypad["frame"]
over = bx < kx + kw and kx < bx + bw and by < ky + kh and ky < by + bh
if box["modal"] is False: print("the box is not modal: " + json.dumps(box)); sys.exit(1)
if box["transientFor"] is None and keypad["modal"] is not None: print("the box is transient for no window"); sys.exit(1)
if abs((bx + bw / 2) - (kx + kw / 2)) > 2 or not over:
    print("the box at %s is not over the keypad at %s" % (box["frame"], keypad["frame"])); sys.exit(1)'
pass "the error box is over the keypad and centred on it, modal and transient for it where the desktop says"
[ -z "${PICTURES:-}" ] || desktop shot "$PICTURES/window-$XDG_CURRENT_DESKTOP.png" || fail "no picture of the screen"
desktop keys Return
windows 1 || fail "OK did not close the box"
desktop keys alt+e
wait_exit "$APP_PID"
[ "$EXIT_CODE" = 0 ] || fail "OK, then Alt+E: exit code $EXIT_CODE"
pass "OK closes the box and Alt+E ends the program with 0"

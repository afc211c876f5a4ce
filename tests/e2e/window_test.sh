#!/usr/bin/env bash
# The window as a desktop's own compositor has it (tests/support/desktop.sh,
# with-servers.sh --desktop), driven by keyboard and pointer, judged by ear
# and from pictures: the title "Pelorin", a close box and no maximize, a size
# it cannot change, centred on the screen; a dial heard; the error box modal,
# transient for the keypad and placed over it (where the desktop has those
# facts); OK closes it; a key clicked is heard; the close box ends with 0; at
# output scale 2 the window is sharp, at twice its pixels. What a desktop
# cannot show (a click where it has no pointer, a close box it does not say
# where it draws, a scale it cannot set) is said and passed over. PICTURES: a
# folder where pictures are kept, to look at: the screen with the box over
# the keypad, window-DESKTOP.png, and the window at scale 2,
# window-DESKTOP-scale2.png.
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
# fact PYTHON: prints what the expression of those facts is.
facts='
import json, sys
f = json.load(sys.stdin); ws = f["windows"]; screen = f["screen"]
keypad = next((w for w in ws if w["client"] and w["client"][2:] == [115, 218]), ws[0] if ws else None)
box = next((w for w in ws if w is not keypad), None)
'
judge() {
  local said
  said=$(desktop windows | python3 -c "$facts$2") || fail "$1: $said"
}
fact() { desktop windows | python3 -c "${facts}print($1)"; }

# not_here WHAT: says that this desktop cannot show WHAT, so it goes unchecked here.
not_here() { echo "NOTE: not checked on $XDG_CURRENT_DESKTOP: $*"; }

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
pass "the keypad, $(fact '"an X window" if keypad["x11"] else "a Wayland window"'), has its title, no maximize, a fixed 115x218 client area, centred on the screen, the menu entry's class"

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
pass "OK closes the box"

read -r kx ky <<<"${key_at[5]}"
# The client area's corner, and the close box where the frame draws one.
read -r cx cy bx by < <(fact '*keypad["client"][:2], *(keypad["closeBox"] or [])')
start_recording "$work/click.raw"
desktop click $((cx + kx)) $((cy + ky))
case $? in
0) expect_heard 5 "5 clicked"; pass "a key clicked is heard" ;;
2) stop_recording; not_here "a click, with no pointer" ;;
*) fail "cannot click 5" ;;
esac

# The close box, where the frame draws one; else Alt+E.
if [ -n "$bx" ]; then how="its close box"; desktop click "$bx" "$by"
else how="Alt+E"; not_here "a click on the close box"; desktop keys alt+e
fi
wait_exit "$APP_PID"
[ "$EXIT_CODE" = 0 ] || fail "$how: exit code $EXIT_CODE"
pass "$how ends the program with 0"

# At output scale 2 the window has twice its pixels each way, drawn at that
# scale: a window drawn at scale 1 and enlarged is blurred, and so loses
# little when halved and doubled again (about 0.03 of full range, measured;
# sharp about 0.07).
desktop scale 2
case $? in
0) ;;
2) not_here "output scale 2"; exit 0 ;;
*) fail "cannot set the output to scale 2" ;;
esac
set -a; . "$PELORIN_DESKTOP_DIR/desktop.env"; set +a # a desktop started anew for it
start_pelorin "$work/tones"
windows 1 || fail "no window titled Pelorin at scale 2: $(desktop windows)"
judge "the keypad at scale 2" '
if keypad["client"][2:] != [115, 218]: print("its client area is %dx%d at scale 2" % tuple(keypad["client"][2:])); sys.exit(1)'
read -r x y w h screen2 < <(fact '*[2 * v for v in keypad["client"]], "%dx%d" % (2 * screen[2], 2 * screen[3])')
# drawn: two pictures in turn show the same window (but for the dial box's
# blinking cursor: under 1 % of its pixels), and not a blank one: it may
# still be painting, or mapped before its first frame.
drawn() {
  local changed=
  desktop shot "$work/scaled.png" || return 1
  convert "$work/scaled.png" -crop "${w}x$h+$x+$y" +repage "$work/now.png" || return 1
  [ -f "$work/client.png" ] && changed=$(compare -metric AE "$work/client.png" "$work/now.png" null: 2>&1)
  mv "$work/now.png" "$work/client.png"
  [[ $changed =~ ^[0-9]+$ ]] && [ "$changed" -lt $((w * h / 100)) ] && awk -v sd="$(convert "$work/client.png" -format '%[fx:standard_deviation]' info:)" 'BEGIN { exit !(sd > 0.05) }'
}
until_ok 15 drawn || fail "the window at scale 2 is not drawn, or never still, within 15 s"
[ "$(identify -format %wx%h "$work/scaled.png")" = "$screen2" ] ||
  fail "the picture at scale 2 is $(identify -format %wx%h "$work/scaled.png"), not twice the screen"
[ -z "${PICTURES:-}" ] || cp "$work/client.png" "$PICTURES/window-$XDG_CURRENT_DESKTOP-scale2.png"
lost=$(convert "$work/client.png" -scale 50% -scale 200% png:- | compare -metric RMSE "$work/client.png" - null: 2>&1)
lost=${lost##*(} lost=${lost%)}
awk -v lost="$lost" 'BEGIN { exit !(lost > 0.045) }' || fail "the window at scale 2 is blurred: halved and doubled it loses $lost"
pass "at scale 2 the window is ${w}x$h pixels and sharp (halved and doubled it loses $lost)"
desktop keys alt+e
wait_exit "$APP_PID"

#!/usr/bin/env bash
# The window as the desktop's own compositor has it (tests/support/desktop.sh,
# with-servers.sh --desktop): the title "Pelorin", a close box and no
# maximize, a size it cannot change, centred on the screen; and the error
# box transient for the keypad, modal and placed over it. PICTURE: where a
# picture of the screen with the box over the keypad is kept, to look at.
set -uo pipefail
. "$(dirname "$0")/../support/e2e.sh"
: "${PELORIN:?}" "${PELORIN_TONES:?}" "${PELORIN_DESKTOP_DIR:?run under with-servers.sh --desktop}"
work=$(mktemp -d)
trap 'kill "${APP_PID:-}" 2>/dev/null; rm -rf "$work"' EXIT
"$PELORIN_TONES" make "$work/tones" >/dev/null || fail "cannot make tone files"
rm "$work/tones/7.WAV"
desktop() { "$(dirname "$0")/../support/desktop.sh" "$1" "$PELORIN_DESKTOP_DIR" "${@:2}"; }

# The compositor's facts of every window titled Pelorin, as JSON.
facts() {
  desktop eval '(() => {
    const Meta = imports.gi.Meta;
    const m = global.display.get_monitor_geometry(0);
    const rect = r => [r.x, r.y, r.width, r.height];
    return { screen: rect(m), windows: global.get_window_actors().map(a => a.meta_window)
      .filter(w => w.get_title() === "Pelorin").map(w => ({
        frame: rect(w.get_frame_rect()), client: rect(w.frame_rect_to_client_rect(w.get_frame_rect())),
        close: w.can_close(), maximize: w.can_maximize(), resize: w.resizeable, ownFrame: w.is_client_decorated(),
        modal: w.get_window_type() === Meta.WindowType.MODAL_DIALOG,
        transientFor: w.get_transient_for() ? w.get_transient_for().get_title() : null })) };
  })()'
}

# judge WHAT PYTHON: runs the check on the facts (f: the JSON, keypad, box) and fails with what it prints.
judge() {
  local said
  said=$(facts | python3 -c '
import json, sys
f = json.load(sys.stdin); ws = f["windows"]; screen = f["screen"]
keypad = next((w for w in ws if not w["transientFor"]), None)
box = next((w for w in ws if w["transientFor"]), None)
'"$2") || fail "$1: $said"
}

start_pelorin "$work/tones"
wid=$(window_of Pelorin) || fail "no window titled Pelorin"
sleep 0.5 # the frame is placed once mapped
judge "the keypad" '
if keypad is None: print("no window titled Pelorin"); sys.exit(1)
x, y, w, h = keypad["frame"]
centre = [screen[0] + max(0, (screen[2] - w) // 2), screen[1] + max(0, (screen[3] - h) // 2)]
wrong = [what for what, bad in [
    ("has no close box", not keypad["close"]), ("can be maximized", keypad["maximize"]),
    ("can be resized", keypad["resize"]), ("draws its own frame", keypad["ownFrame"]),
    ("has a client area of %dx%d, not 115x218" % tuple(keypad["client"][2:]), keypad["client"][2:] != [115, 218]),
    ("is at %d,%d, not centred at %d,%d" % (x, y, *centre), abs(x - centre[0]) > 1 or abs(y - centre[1]) > 1)] if bad]
if wrong: print("the keypad " + ", ".join(wrong) + ": " + json.dumps(keypad)); sys.exit(1)'
pass "the keypad has its title, a close box only, a fixed 115x218 client area, centred on the screen"

click_at "$wid" ${key_at[7]}
box_beside "$wid" >/dev/null || fail "no error box for the missing 7.WAV"
sleep 0.5
judge "the error box" '
if box is None: print("no box transient for the keypad"); sys.exit(1)
bx, by, bw, bh = box["frame"]; kx, ky, kw, kh = keypad["frame"]
over = bx < kx + kw and kx < bx + bw and by < ky + kh and ky < by + bh
if not box["modal"]: print("the box is not modal: " + json.dumps(box)); sys.exit(1)
if abs((bx + bw / 2) - (kx + kw / 2)) > 2 or not over:
    print("the box at %s is not over the keypad at %s" % (box["frame"], keypad["frame"])); sys.exit(1)'
pass "the error box is modal, transient for the keypad and centred over it"
[ -z "${PICTURE:-}" ] || desktop shot "$PICTURE" || fail "no picture of the screen"
xdotool key Return
sleep 0.3
xdotool key alt+e
wait_exit "$APP_PID"
[ "$EXIT_CODE" = 0 ] || fail "Alt+E: exit code $EXIT_CODE"

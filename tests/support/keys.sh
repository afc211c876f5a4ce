# Where the scripts click: the centres of the window's controls, in client
# coordinates, as the program's stored layout gives them (PELORIN_LAYOUT: the
# tool tests/support/layout-rects, which prints it); sourced by testlib.sh. A
# test that only plays files (a build without the window) has no such tool:
# without PELORIN_LAYOUT the table stays empty, and click_at says so.
#   key_at[CAPTION]  a keypad key ("1" … "9", "0", "*", "#") or a button
#                    ("Dial", "Exit")
#   dial_box         the dial box
# CLIENT_X, CLIENT_Y: where the client area starts in the program's X window.
# Under Xvfb no window manager frames it, so for Qt that is the corner; Wine
# draws a tool window's frame inside its X window (PELORIN_FRAME=wine, set by
# tests/windows/with-wine.sh): 3 px at each side and a 19 px caption above.

declare -A key_at=()
dial_box=
_keys_layout() {
  local rects kind name x y width height caption
  rects=$("$PELORIN_LAYOUT") || return 1
  while read -r kind name x y width height caption; do
    case $kind in
    Button) key_at[${caption//&/}]="$((x + width / 2)) $((y + height / 2))" ;;
    Edit) dial_box="$((x + width / 2)) $((y + height / 2))" ;;
    esac
  done <<<"$rects"
  [ ${#key_at[@]} = 14 ] && [ -n "$dial_box" ] ||
    { echo "keys.sh: the layout gives ${#key_at[@]} buttons and dial box '$dial_box', not 14 and one" >&2; return 1; }
}
if [ -n "${PELORIN_LAYOUT:-}" ]; then _keys_layout || exit 1; fi
unset -f _keys_layout

case ${PELORIN_FRAME:-} in
wine) CLIENT_X=3 CLIENT_Y=19 ;;
*) CLIENT_X=0 CLIENT_Y=0 ;;
esac

# Where the scripts click: the centres of the window's controls, read from its
# stored layout (app/layout.cpp), in client coordinates; sourced by e2e.sh.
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
  local layout left top width height name parent kind caption x y
  local -A origin=()
  layout=$(dirname "${BASH_SOURCE[0]}")/../../app/layout.cpp
  # Rows: {Kind, "Name", "Parent", {left, top, width, height}, "Caption", ...}; a parent comes before its children.
  while IFS='|' read -r kind name parent left top width height caption; do
    x=$left y=$top
    if [ -n "$parent" ]; then
      read -r x y <<<"${origin[$parent]:?$parent comes after $name in $layout}"
      x=$((x + left)) y=$((y + top))
    fi
    origin[$name]="$x $y"
    case $kind in
    Button) key_at[${caption//&/}]="$((x + width / 2)) $((y + height / 2))" ;;
    Edit) dial_box="$((x + width / 2)) $((y + height / 2))" ;;
    esac
  done < <(sed -n 's/^ *{\([A-Za-z]*\), "\([^"]*\)", "\([^"]*\)", {\([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\)}, "\([^"]*\)".*/\1|\2|\3|\4|\5|\6|\7|\8/p' "$layout")
  [ ${#key_at[@]} = 14 ] && [ -n "$dial_box" ] ||
    { echo "keys.sh: $layout gives ${#key_at[@]} buttons and dial box '$dial_box', not 14 and one" >&2; return 1; }
}
_keys_layout || exit 1
unset -f _keys_layout

case ${PELORIN_FRAME:-} in
wine) CLIENT_X=3 CLIENT_Y=19 ;;
*) CLIENT_X=0 CLIENT_Y=0 ;;
esac

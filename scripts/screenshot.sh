#!/usr/bin/env bash
# Photographs the real window under a private Xvfb: screenshot.sh [OUT.png] [TEXT]
# Builds what it needs first; TEXT is typed into the dial box before the picture.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$top/build/screenshot.png}")
text=${2:-0800 555-1234}
# The keypad, the tone maker and the tool that says where the dial box is.
cmake -S "$top" -B "$top/build" -DBUILD_TESTING=ON >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target pelorin pelorin-tones layout-rects >/dev/null
export PELORIN=$top/build/app/pelorin TONES=$top/build/tool/pelorin-tones OUT=$out TEXT=$text
export PELORIN_LAYOUT=$top/build/tests/support/layout-rects
"$top/tests/support/with-servers.sh" --display -- bash -c '
  . "'"$top"'/tests/support/testlib.sh"
  dir=$(mktemp -d); trap "rm -rf $dir" EXIT
  "$TONES" make "$dir"
  start_pelorin "$dir"
  wid=$(window_of Pelorin) || fail "no window"
  xdotool mousemove 0 0 # no key under the pointer
  xdotool windowfocus --sync "$wid" type "$TEXT"
  sleep 0.2
  import -window "$wid" "$OUT"
  kill "$APP_PID"; wait_exit "$APP_PID"
  echo "$OUT"'

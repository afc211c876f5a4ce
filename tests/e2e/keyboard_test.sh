#!/usr/bin/env bash
# The keypad's keyboard rules on the real window, each judged by what it makes
# heard: the arrows and Tab among the keys and out of them, Space and Enter on
# a key, keys that do nothing, and the group box reached from Exit. Driven
# under Xvfb with xdotool only, on Linux and under Wine (tests/windows).
set -uo pipefail
. "$(dirname "$0")/../support/e2e.sh"
: "${PELORIN:?}" "${PELORIN_TONES:?}"
work=$(mktemp -d)
trap 'kill "${APP_PID:-}" "${REC_PID:-}" 2>/dev/null; rm -rf "$work"' EXIT
"$PELORIN_TONES" make "$work/tones" || fail "cannot make tone files"

#   NAME | START | KEYS | HEARD
# START: a key to click, "dial" for the dial box, "dial:TEXT" for the dial box
# holding TEXT (every other row starts with it empty).
rules=(
  "Right from 1 goes to 2|1|Right Return|12"
  "Down goes on in tab order, 9 to star|9|Down Return|9*"
  "Right wraps from pound to 1|#|Right Return|#1"
  "Left wraps from 1 to pound|1|Left Return|1#"
  "Up from 0 to star|0|Up Return|0*"
  "Tab from 9 to star|9|Tab Return|9*"
  "Tab wraps from pound to the dial box, Enter dials|#|Tab Return|#"
  "Shift+Tab from the dial box to pound|dial|shift+Tab Return|#"
  "Space presses the focused key|7|space|77"
  "digits on a key play nothing|5|7 8 numbersign|5"
  "Escape does nothing|4|Escape Return|44"
  "from Exit, Right reaches the group box, Enter there dials|dial|Tab Tab Right Return|"
  "Enter on the group box dials the dial box's number|dial:36|Tab Tab Right Return|36"
  "Tab from the group box goes to key 1|dial|Tab Tab Right Tab Return|1"
)

start_pelorin "$work/tones"
wid=$(window_of Pelorin) || true
[ -n "$wid" ] || fail "no window titled Pelorin"
failed=0 splits_only=1
for rule in "${rules[@]}"; do
  IFS='|' read -r name start keys heard <<<"$rule"
  xdotool windowfocus --sync "$wid"
  click_at "$wid" $dial_box
  xdotool key ctrl+a BackSpace
  [ "${start#dial:}" != "$start" ] && xdotool type "${start#dial:}"
  start_recording "$work/rule.raw"
  case $start in
  dial*) click_at "$wid" $dial_box ;;
  *) click_at "$wid" ${key_at[$start]} ;;
  esac
  sleep 0.4
  # shellcheck disable=SC2086
  xdotool key --delay 150 $keys
  sleep 0.6
  stop_recording
  got=$(decoded "$work/rule.raw")
  if [ "$got" != "$heard" ]; then
    said=$(heard_wrong "$heard" "$got" "$name")
    echo "FAIL: $said" >&2
    [[ $said == *"a tone split by Wine"* ]] || splits_only=0
    failed=1
  else
    pass "$name"
  fi
  kill -0 "$APP_PID" 2>/dev/null || fail "$name: the program ended"
done
kill "$APP_PID"; wait_exit "$APP_PID"
[ $failed = 0 ] || [ $splits_only = 0 ] || fail "some keyboard rules were not heard as written, each a tone split by Wine (above)"
[ $failed = 0 ] || fail "some keyboard rules were not heard as written (above)"

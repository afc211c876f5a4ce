#!/usr/bin/env bash
# Key to sound at the sink, absolute, beside the route's floor. Runs under
# tests/support/with-servers.sh --display, on the route it started:
#   BUILD=<build> [N=8] bench/keytosound.sh
# Each figure: from the press (CLOCK_MONOTONIC right before the XTest press of
# Return) to the first tone onset the sink renders, read on the sink's own
# clock by a recorder on its monitor (bench/latency/sinkrec-*), in ms. Cases,
# N presses each: floor, a player that holds its PCM prepared and writes the
# tone at the press (bench/latency/floorplay.c, the best any player can do on
# the route); rested, the keypad's key 5 pressed 1.5 s after its last tone;
# warm, key 5 pressed 0.25 s after a lead press, about 80 ms after that tone's
# file ended. Prints one line, "floor=MS rested=MS warm=MS" (medians, "n/a"
# where no onset was found); each case's figures go to stderr.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tests/support/procs.sh"
BUILD=${BUILD:?the build folder}
N=${N:-8}
tools=$BUILD/bench
exec 3>&1 1>&2 # the result on 3; what the tools and helpers print goes to stderr
work=$(mktemp -d)
pids=()
stop_all() {
  stop_pid "${pids[@]}"
  rm -rf "$work" "${APP_ERR:-}"
}
trap stop_all EXIT
trap 'exit 1' INT TERM

# bg NAME COMMAND...: in the background, its output in work/NAME(.err), its PID in LAST.
bg() {
  local name=$1; shift
  "$@" </dev/null >"$work/$name" 2>"$work/$name.err" &
  LAST=$!
  pids+=("$LAST")
}
# await_ready NAME: waits up to 10 s for its "ready" line.
await_ready() {
  until_ok 10 grep -q '^ready' "$work/$1" || { echo "keytosound: $1 did not start"; cat "$work/$1.err"; exit 1; }
}

"$BUILD/tool/pelorin-tones" make "$work/tones" >/dev/null
# On both PipeWire routes the native recorder: on "pipewire" no pulse server is named.
case $PELORIN_AUDIO in
pulse) bg sink "$tools/sinkrec-pa" ;;
pipewire*) bg sink "$tools/sinkrec-pw" ;;
*) echo "keytosound: no recorder for route '$PELORIN_AUDIO'"; exit 2 ;;
esac
rec=$LAST
await_ready sink
sleep 0.5

# The press tool, kept running; press CASE: one press, its line in work/presses.
coproc PRESS { exec "$tools/press" Return; }
pids+=("$PRESS_PID")
press() {
  local line
  echo >&"${PRESS[1]}"
  read -r -t 5 line <&"${PRESS[0]}"
  echo "case=$1 $line" >>"$work/presses"
}

bg floor "$tools/floorplay" --buffer-ms 200 --period-ms 10 "$work/tones/5.WAV"
fp=$LAST
await_ready floor
sleep 0.5
for ((i = 0; i < N; i++)); do press floor; sleep 0.5; done
stop_pid "$fp"

# The keypad in the tone folder, its key 5 focused by a click (which plays it).
export PELORIN_LAYOUT=$BUILD/tests/support/layout-rects PELORIN=$BUILD/app/pelorin
. "$here/../tests/support/testlib.sh"
start_pelorin "$work/tones"
pids+=("$APP_PID")
wid=$(window_of Pelorin) || true
[ -n "$wid" ] || { echo "keytosound: no keypad window"; cat "$APP_ERR"; exit 1; }
click_at "$wid" ${key_at[5]}
sleep 1.5
for ((i = 0; i < N; i++)); do press rested; sleep 1.5; done
for ((i = 0; i < N; i++)); do press lead; sleep 0.25; press warm; sleep 1.5; done
# The recorder stops once the last press's tone has reached it, 10 s at most:
# a tone that has not come by then counts as not heard.
last_heard() {
  local t0 on
  t0=$(tail -n 1 "$work/presses" | grep -o 't0=[0-9]*' | cut -d= -f2)
  on=$(grep '^onset' "$work/sink" | tail -n 1 | grep -o 't_render=[0-9]*' | cut -d= -f2)
  [ -n "$t0" ] && [ -n "$on" ] && [ "$on" -ge "$t0" ]
}
until_ok 10 last_heard || true
stop_pid "$APP_PID"
stop_pid "$rec"

# Per press the first onset at or after t0 (within 300 ms, so a tone that did
# not come is not taken from the next press).
result=$(awk '
function val(name,   i) { for (i = 1; i <= NF; i++) if (index($i, name "=") == 1) return substr($i, length(name) + 2) + 0 }
FILENAME ~ /sink$/ { if ($1 == "onset") on[++no] = val("t_render"); next }
{
  c = substr($1, 6); if (c == "lead") next
  t0 = val("t0"); presses[c]++
  for (k = 1; k <= no; k++) if (on[k] >= t0) break
  if (k <= no && on[k] < t0 + 3e8) v[c, ++n[c]] = (on[k] - t0) / 1e6
}
END {
  split("floor rested warm", cases, " ")
  for (j = 1; j <= 3; j++) {
    c = cases[j]; m = n[c] + 0
    for (i = 1; i <= m; i++) a[i] = v[c, i]
    for (i = 2; i <= m; i++) { t = a[i]; for (k = i - 1; k >= 1 && a[k] > t; k--) a[k + 1] = a[k]; a[k + 1] = t }
    line = ""; for (i = 1; i <= m; i++) line = line sprintf(" %.1f", v[c, i])
    if (m) {
      med[c] = sprintf("%.1f", m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2)
      printf "%s (ms):%s; min %.1f, max %.1f, %d of %d presses heard\n", c, line, a[1], a[m], m, presses[c] + 0
    } else {
      med[c] = "n/a"; printf "%s: no onset after any of %d presses\n", c, presses[c] + 0
    }
  }
  printf "floor=%s rested=%s warm=%s\n", med["floor"], med["rested"], med["warm"]
}' "$work/sink" "$work/presses")
echo "$PELORIN_AUDIO, $N presses a case:"
sed '$d' <<<"$result"
tail -n 1 <<<"$result" >&3

# The shell library of every script test (the window under Xvfb, the player
# by ear, the benchmark); sourced. The window's helpers expect PELORIN (the
# executable), PELORIN_TONES (the tone maker) and DISPLAY.
# WINDOW_WAIT: seconds to wait for a window to appear (default 30: a start on a
# busy machine has taken over 10). Where the controls are (key_at, dial_box)
# and where the client area starts in the program's X window come from keys.sh.
. "$(dirname "${BASH_SOURCE[0]}")/procs.sh"
. "$(dirname "${BASH_SOURCE[0]}")/keys.sh"
. "$(dirname "${BASH_SOURCE[0]}")/recording.sh"
. "$(dirname "${BASH_SOURCE[0]}")/retries.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }
pass() { echo "PASS: $*"; }

# start_pelorin DIR [ENV=VALUE...]: starts the program in DIR; sets APP_PID, APP_ERR.
start_pelorin() {
  local dir=$1; shift
  APP_ERR=$(mktemp)
  (cd "$dir" && exec env "$@" "$PELORIN" 2>"$APP_ERR") &
  APP_PID=$!
}

# window_of TITLE [SECONDS]: prints the id of the visible window titled exactly TITLE.
# Asked again until then: xdotool's own wait gives up at an X error, as when
# another window goes while it looks.
window_of() {
  local wid
  until_ok "${2:-${WINDOW_WAIT:-30}}" titled "^$1\$" || return 1
  echo "$wid"
}
# titled PATTERN [BUT]: sets wid to a visible window whose title matches, other than BUT.
titled() {
  wid=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -vx "${2:-}" | head -n 1)
  [ -n "$wid" ]
}

# program_state: what the program started by start_pelorin is doing, for a
# failure's message: running (with what its threads wait in) or ended, and
# what it wrote.
program_state() {
  local state t
  if ! ended "$APP_PID"; then
    state="running, its threads waiting in"
    for t in /proc/"$APP_PID"/task/*; do state+=" $(cat "$t/comm" 2>/dev/null):$(cat "$t/wchan" 2>/dev/null)"; done
  else
    wait "$APP_PID" 2>/dev/null
    state="ended with $?"
  fi
  echo "the program is $state; it wrote: '$(tr '\n' ' ' <"$APP_ERR" 2>/dev/null)'"
}

# box_beside WINDOW [SECONDS]: waits up to SECONDS (5) for another visible
# window with the same title as WINDOW (the error box shares the program's
# title) and prints its id.
box_beside() {
  local wid
  until_ok "${2:-5}" titled "^$(xdotool getwindowname "$1")\$" "$1" || return 1
  echo "$wid"
}

# wait_exit PID [SECONDS]: waits for PID (a child of this shell) to end and
# sets EXIT_CODE, or kills it and sets EXIT_CODE=hung.
wait_exit() {
  if until_ok "${2:-10}" ended "$1"; then
    wait "$1"; EXIT_CODE=$?
  else
    stop_pid -KILL "$1"; EXIT_CODE=hung
  fi
}

# click_at WINDOW X Y: a left click at client position X,Y (for example ${key_at[5]}).
click_at() {
  [ $# = 3 ] || fail "click_at: no position to click (PELORIN_LAYOUT: the layout tool, tests/support/layout-rects in the Linux build)"
  xdotool mousemove --window "$1" $(($2 + CLIENT_X)) $(($3 + CLIENT_Y)) click 1
}

# ends_at_once HOW COMMAND...: starts the program, dials 40 keys, runs
# COMMAND (with WID and APP_PID set) a second into the dial, and fails unless
# the program ended at once with 0 and no tone started more than 150 ms after.
# Needs TONES (a tone folder) and TONESPANS.
ends_at_once() {
  local how=$1 long_dial rec_start signal_at ended_ms after_ms late heard
  shift
  long_dial=$(printf '1234567890%.0s' 1 2 3 4)
  start_pelorin "$TONES"
  WID=$(window_of Pelorin) || fail "$how: no window ($(program_state))"
  xdotool windowfocus --sync "$WID" type "$long_dial"
  rec_start=$(date +%s%N)
  start_recording "$TONES/ending.raw"
  xdotool key Return
  # A sink that holds 2 s ahead takes back what it holds of a stream that
  # goes, so there the end comes once the first tone has left its hold.
  if [ "${PELORIN_SINK:-kind}" = ahead ]; then sleep 3; else sleep 1; fi
  signal_at=$(date +%s%N)
  "$@"
  wait_exit "$APP_PID" 5
  ended_ms=$(( ($(date +%s%N) - signal_at) / 1000000 ))
  stop_recording
  [ "$EXIT_CODE" = 0 ] || fail "$how during a dial: exit code $EXIT_CODE"
  [ "$ended_ms" -lt 500 ] || fail "$how during a dial: ended ${ended_ms} ms after it, not at once"
  after_ms=$(( (signal_at - rec_start) / 1000000 + 150 ))
  late=$("$TONESPANS" "$TONES/ending.raw" | awk -v t="$after_ms" '$1 > t')
  [ -z "$late" ] || fail "$how during a dial: a tone started more than 150 ms after it ($late)"
  heard=$(decoded "$TONES/ending.raw")
  if [ -z "$heard" ] || [ "${long_dial#"$heard"}" = "$long_dial" ]; then
    split_on_the_way "$long_dial..." "$heard" && fail "$how during a dial: heard '$heard' (a tone split on its way to the sink)"
    fail "$how during a dial: heard '$heard'"
  fi
  pass "$how during a dial ends it at once with exit code 0 (after ${#heard} tones, ${ended_ms} ms)"
}

# cost_over PID SECONDS: prints the CPU time (ms) and the context switches
# that every thread of PID has over SECONDS.
cost_over() {
  local ms0 sw0 ms1 sw1
  read -r ms0 sw0 < <(cost_of "$1")
  sleep "$2"
  read -r ms1 sw1 < <(cost_of "$1")
  echo "$((ms1 - ms0)) $((sw1 - sw0))"
}
cost_of() {
  local ticks
  ticks=$(awk '{ print $14 + $15 }' "/proc/$1/stat")
  echo "$((ticks * 1000 / $(getconf CLK_TCK))) $(cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ { s += $2 } END { print s }')"
}

# start_busy N: starts N busy loops (BUSY_PIDS); stop_busy stops them.
start_busy() {
  local i
  BUSY_PIDS=()
  for ((i = 0; i < $1; i++)); do (while :; do :; done) & BUSY_PIDS+=($!); done
}
stop_busy() {
  [ -n "${BUSY_PIDS+set}" ] || return 0
  stop_pid "${BUSY_PIDS[@]}"
  BUSY_PIDS=()
}

# start_player: starts the player's driver ($PLAYFILES lines) in the working
# directory, fed through two FIFOs made there; sets PLAYER_PID. Then
# play FILE: plays FILE in it and sets OUT (its answer) and MS (from the
# request to the answer).
start_player() {
  mkfifo to from
  $PLAYFILES lines <to >from &
  PLAYER_PID=$!
  exec 4>to 5<from
}
play() {
  local t0
  t0=$(date +%s%N)
  echo "$1" >&4
  read -r -t 20 OUT <&5 || fail "$1: no answer within 20 s"
  OUT=${OUT%$'\r'} MS=$(( ($(date +%s%N) - t0) / 1000000 ))
}

# What both benchmark scripts (measure.sh, measure-windows.sh) use; sourced,
# under with-servers.sh --display. Expects BUILD (the Linux build: the tone
# maker and the helpers of bench/) and RUNS. Makes the tone folder both tables
# measure with, $tones, whose sixteen files are named in $files (the keys
# they play in $all_keys), in a work folder removed at the end.
set -euo pipefail
export PELORIN_LAYOUT=$BUILD/tests/support/layout-rects
. "$(dirname "${BASH_SOURCE[0]}")/../tests/support/testlib.sh"
tonespans=$BUILD/bench/tonespans
work=$(mktemp -d)
trap 'stop_pid "${APP_PID:-}" "${REC_PID:-}"; stop_busy; rm -rf "$work"' EXIT
tones=$work/tones
tone_ms=100 silence_ms=70
"$BUILD/tool/pelorin-tones" make "$tones" --tone-ms $tone_ms --silence-ms $silence_ms >/dev/null
# The sixteen files in the key table's order, and the keys they play, as the
# tone tool's check lists them.
table=$("$BUILD/tool/pelorin-tones" check "$tones")
mapfile -t files < <(awk 'NR > 1 {print $1}' <<<"$table")
all_keys=$(awk 'NR > 1 {printf "%s", $2}' <<<"$table")

median() { sort -n | awk '{a[NR]=$1} END {if (NR) print (NR % 2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2); else print "n/a"}'; }
now_ns() { date +%s%N; }
m() { printf '%s\n' "$@" | median; }
mb() { awk "BEGIN {printf \"%.1f\", $(m "$@")/1024}"; }

# added_gaps RECORDING: for each two consecutive tones, the silence between
# them beyond the files' own (ms), one line per gap.
added_gaps() { "$tonespans" "$1" | awk -v own=$silence_ms 'NR > 1 {print $1 - prev - own} {prev = $2}'; }

# gap_of ARRAY COMMAND...: records while COMMAND plays the sixteen tones and
# adds the median of their added gaps to ARRAY; where an array `lengths` is
# declared, each tone's length at the sink (ms) goes into it too.
gap_of() {
  local -n gaps=$1
  shift
  start_recording "$work/gap.raw"
  "$@" >/dev/null || true # a reference that was ended shows in its figure
  stop_recording
  gaps+=("$(added_gaps "$work/gap.raw" | median)")
  if [ "${1:-}" = dial ] && declare -p lengths >/dev/null 2>&1; then
    local spans
    mapfile -t spans < <("$tonespans" "$work/gap.raw" | awk '{print $2 - $1}')
    lengths+=("${spans[@]}")
  fi
}

# start_dial [DIR KEYS]: starts the keypad in DIR (default $tones; APP_PID,
# its window in wid) with KEYS (default the sixteen) typed into its dial box.
start_dial() {
  start_pelorin "${1:-$tones}"
  wid=$(window_of Pelorin)
  xdotool windowfocus --sync "$wid"
  click_at "$wid" $dial_box
  xdotool type "${2:-$all_keys}"
}
# dial: Enter in the dial box, and the wait for the dial's end (DIAL_WAIT_S, default 3.2).
dial() { xdotool key Return; sleep "${DIAL_WAIT_S:-3.2}"; }

# key_minus_cold ARRAY COMMAND...: RUNS times, COMMAND playing 5.WAV cold and
# then key 5 pressed (Return through XTest, sent by a process already running)
# in one recording. Both are timed from the recorder's start, whose own delay
# is unknown but the same for both, so only their difference goes into ARRAY
# (ms; below 0: the key is heard sooner). Leaves the focus on key 5.
key_minus_cold() {
  local -n diffs=$1
  shift
  local r t_rec t_cold t_key onsets
  click_at "$wid" ${key_at[5]}
  sleep 0.5
  coproc PRESS { "$BUILD/bench/keypress" Return; }
  for ((r = 0; r < RUNS; r++)); do
    t_rec=$(now_ns)
    start_recording "$work/lat.raw"
    t_cold=$(now_ns); "$@" >/dev/null || true; sleep 0.5
    echo >&"${PRESS[1]}"; read -r t_key <&"${PRESS[0]}"; sleep 0.6
    stop_recording
    mapfile -t onsets < <("$tonespans" "$work/lat.raw" | awk '{print $1}')
    diffs+=("$(( (onsets[1] - (t_key - t_rec) / 1000000) - (onsets[0] - (t_cold - t_rec) / 1000000) ))")
  done
  stop_pid "$PRESS_PID"
}

# key_minus_click ARRAY: RUNS times, key 5 pressed as in key_minus_cold (the
# focus already on it) with a click written 150 ms before the press into an
# already running 5 ms stream (audio-server.sh play), both in one recording.
# The tone's onset minus the click's, less those 150 ms, goes into ARRAY (ms):
# how much later than that stream the key is heard. A run in which either is
# not found is left out.
key_minus_click() {
  local -n clicks=$1
  local r pacat diff
  mkfifo "$work/click.fifo"
  "$(dirname "${BASH_SOURCE[0]}")/../tests/support/audio-server.sh" play "$PELORIN_AUDIO_DIR" <"$work/click.fifo" &
  pacat=$!
  coproc PRESS { "$BUILD/bench/keypress" Return "$work/click.fifo"; }
  sleep 0.5
  for ((r = 0; r < RUNS; r++)); do
    start_recording "$work/abs.raw"
    echo >&"${PRESS[1]}"; read -r _ <&"${PRESS[0]}"; sleep 0.5
    stop_recording
    # The click lasts 20 ms, the tone 100 ms.
    diff=$("$tonespans" "$work/abs.raw" |
      awk '$2-$1 < 50 && !c {c=$1} $2-$1 >= 50 && !t {t=$1} END {if (c && t) print t-c-150}')
    [ -n "$diff" ] && clicks+=("$diff")
  done
  stop_pid "$PRESS_PID" "$pacat"
  rm -f "$work/click.fifo"
}

# startup TITLE PROGRAM [ARGS] -> "MS KB": from process start to a window titled
# TITLE being mapped, and the process's peak memory after SETTLE_S seconds.
# STARTUP_WAIT_S: how long to wait for the window (default 10).
startup() {
  local title=$1 t0 mapped pid rss
  shift
  coproc WAIT { "$BUILD/bench/waitmap" "$title" "${STARTUP_WAIT_S:-10}"; }
  read -r _ <&"${WAIT[0]}"
  t0=$(now_ns)
  (cd "$tones" && exec "$@") >/dev/null 2>&1 & pid=$!
  read -r mapped <&"${WAIT[0]}" || mapped=$t0
  wait "$WAIT_PID" 2>/dev/null || true
  sleep "${SETTLE_S:-0.5}"
  rss=$(awk '/^VmHWM/ {print $2}' /proc/$pid/status 2>/dev/null || echo 0)
  stop_pid "$pid"
  echo "$(( (mapped - t0) / 1000000 )) $rss"
}

# dials_counted OURS REFERENCE DIALS LOOPS COMMAND...: with LOOPS busy loops
# running (0: none), DIALS times the keypad's dial (the sixteen keys typed by
# start_dial, Enter in the dial box) and COMMAND playing the sixteen files,
# in turn, each in a recording of its own. Into the variables OURS and
# REFERENCE go count_tones' figures of all their tones added up, and then
# how many dials were heard exactly as the sixteen keys.
dials_counted() {
  local -n counted_ours=$1 counted_ref=$2
  local dials=$3 loops=$4 dial_nr
  shift 4
  local -a ours_sums=(0 0 0 0 0) ref_sums=(0 0 0 0 0)
  # heard_in WHO COMMAND...: counts what is heard while COMMAND runs into WHO.
  heard_in() {
    local -n sums=$1
    local who=${1%_sums} heard i figures
    shift
    start_recording "$work/load.raw"
    sleep 1.5 # the recorder itself starts late on a busy machine
    "$@" >/dev/null 2>&1 || true
    stop_recording
    heard=$(decoded "$work/load.raw")
    [ -n "${LOAD_LOG:-}" ] && echo "$who, $loops loops: $heard" >>"$LOAD_LOG"
    read -ra figures <<<"$(count_tones "$all_keys" "$heard")"
    for i in 0 1 2 3; do sums[i]=$((sums[i] + figures[i])); done
    if [ "$heard" = "$all_keys" ]; then sums[4]=$((sums[4] + 1)); fi
  }
  click_at "$wid" $dial_box # Enter dials from there
  start_busy "$loops"
  for ((dial_nr = 0; dial_nr < dials; dial_nr++)); do
    DIAL_WAIT_S=${LOAD_DIAL_WAIT_S:-5} heard_in ours_sums dial
    heard_in ref_sums "$@"
  done
  stop_busy
  counted_ours="${ours_sums[*]}" counted_ref="${ref_sums[*]}"
}

# dials_said "EXACT LOST SPLIT EXTRA DIALS" DIALS: how a row says dials_counted's figures.
dials_said() {
  local figures
  read -ra figures <<<"$1"
  echo "${figures[4]} of $2 dials exact ($(tones_said "${figures[*]:0:4}"))"
}

# count_tones KEYS HEARD -> "EXACT LOST SPLIT EXTRA": of the tones played as
# KEYS (no key twice in a row), how many the decoder heard once and whole,
# how many not at all, and how many in two or more parts (their key heard
# again at once); EXTRA: keys heard that were not played.
count_tones() {
  local keys=$1 heard=$2 squeezed split lost extra aligned
  squeezed=$(tr -s '0-9*#A-D' <<<"$heard")
  split=$(grep -oE '(.)\1+' <<<"$heard" | wc -l)
  aligned=$(diff <(fold -w1 <<<"$keys") <(fold -w1 <<<"$squeezed"))
  lost=$(grep -c '^<' <<<"$aligned")
  extra=$(grep -c '^>' <<<"$aligned")
  echo "$(( ${#keys} - lost - split )) $lost $split $extra"
}

# long_dial_under_load OURS REFERENCE: with LONG_LOOPS (default 4) busy loops
# on the run's cores, the keypad dials LONG_KEYS (default 1000) keys of 40 ms
# tones with 30 ms of silence, then aplay plays the same files in turn in one
# process, each in a recording of its own; count_tones of each goes into the
# variables OURS and REFERENCE.
long_dial_under_load() {
  local -n counted_long=$1 counted_long_ref=$2
  local short=$work/short keys= played=() i n=${LONG_KEYS:-1000}
  "$BUILD/tool/pelorin-tones" make "$short" --tone-ms 40 --silence-ms 30 >/dev/null
  for ((i = 0; i < n; i++)); do
    keys+=${all_keys:i % ${#all_keys}:1}
    played+=("${files[i % ${#files[@]}]}")
  done
  start_dial "$short" "$keys"
  start_busy "${LONG_LOOPS:-4}"
  start_recording "$work/long.raw"
  xdotool key Return
  sleep "$(( n * 70 / 1000 + 3 ))"
  stop_recording
  counted_long=$(count_tones "$keys" "$(decoded "$work/long.raw")")
  kill "$APP_PID"; wait_exit "$APP_PID"
  start_recording "$work/long.raw"
  # aplay opens each file anew, about 100 ms a file more, and on PipeWire
  # under load now and then hangs in a drain: it is ended well after that.
  (cd "$short" && timeout -k 3 $(( n * 250 / 1000 + 30 )) aplay -q "${played[@]}") >/dev/null 2>&1 || true
  stop_recording
  counted_long_ref=$(count_tones "$keys" "$(decoded "$work/long.raw")")
  stop_busy
}

# tones_said "EXACT LOST SPLIT EXTRA": how a row says count_tones' figures.
tones_said() {
  local exact lost split extra
  read -r exact lost split extra <<<"$1"
  echo "$exact exact, $lost lost, $split split$( [ "$extra" = 0 ] || echo ", $extra extra")"
}

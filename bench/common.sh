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

# What a row says of the measurements a bound ended, by the name of the
# figure they were left out of (bounded, cuts_said).
declare -A cuts=()

# bounded NAME COMMAND...: runs COMMAND, its output discarded; if a bound
# ended it (status 124 or 137: timeout's, or tones_end's), notes what the row
# of NAME says of it in cuts and fails: tones_end's words, else that it hung.
bounded() {
  local name=$1 t0=${EPOCHREALTIME//[!0-9]/} status=0
  shift
  not_ended=
  "$@" >/dev/null || status=$?
  [ $status = 124 ] || [ $status = 137 ] || return 0
  cuts[$name]+="${not_ended:-hung, ended after $(((${EPOCHREALTIME//[!0-9]/} - t0) / 1000000)) s}"$'\n'
  return 1
}

# with_cuts TEXT NAME: TEXT, then cuts_said NAME; with no TEXT (no figure
# was left), what ended them alone.
with_cuts() {
  local cut
  cut=$(cuts_said "$2")
  if [ -n "$1" ]; then echo "$1$cut"; else cut=${cut# (}; echo "${cut%)}"; fi
}

# cuts_said NAME: " (WHAT[ ×N]; ...)" of cuts[NAME], or nothing.
cuts_said() {
  [ -n "${cuts[$1]:-}" ] || return 0
  echo " ($(sort <<<"${cuts[$1]%$'\n'}" | uniq -c | awk '{n = $1; sub(/^ *[0-9]+ /, ""); printf "%s%s%s", sep, $0, (n > 1 ? " ×" n : ""); sep = "; "}'))"
}

# tones_end COUNT MS: waits until the recording under way (REC_FILE) shows
# that what was started at the call, COUNT tones lasting MS ms in all, has
# ended: COUNT tones heard (tonespans) and 0.5 s of silence after them, or
# 5 s without a new tone (some went missing). The bound is 3 × MS + 10 s:
# once it passes, says so in not_ended and returns 124.
tones_end() {
  local count=$1 bound_us=$((($2 * 3 + 10000) * 1000)) t0=${EPOCHREALTIME//[!0-9]/} since recorded last spans
  since=$(((t0 - REC_SINCE) / 1000)) # the call, in the recording's ms
  while sleep 0.3; do
    recorded=$(($(stat -c %s "$REC_FILE") * 10 / 441))
    mapfile -t spans < <("$tonespans" "$REC_FILE")
    last=$since
    [ ${#spans[@]} = 0 ] || [ "${spans[-1]#* }" -lt "$since" ] || last=${spans[-1]#* }
    [ ${#spans[@]} -lt "$count" ] || [ $((recorded - last)) -lt 500 ] || return 0
    [ $((recorded - last)) -lt 5000 ] || return 0
    if [ $((${EPOCHREALTIME//[!0-9]/} - t0)) -ge $bound_us ]; then
      not_ended="did not end within $((bound_us / 1000000)) s"
      return 124
    fi
  done
}

# recorded FILE NAME COMMAND...: records into FILE while COMMAND runs
# (bounded, under NAME); fails if a bound ended it.
recorded() {
  local ended=0
  start_recording "$1"
  bounded "${@:2}" || ended=1
  stop_recording
  return $ended
}

# gap_of ARRAY COMMAND...: records while COMMAND plays the sixteen tones and
# adds the median of their added gaps to ARRAY (unless a bound ended it:
# bounded); where an array `lengths` is declared, each tone's length at the
# sink (ms) goes into it too.
gap_of() {
  local -n gaps=$1
  local name=$1
  shift
  recorded "$work/gap.raw" "$name" "$@" || return 0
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
# dial [COUNT MS]: Enter in the dial box, and the wait for the dial's end, of
# COUNT keys lasting MS ms (default the sixteen), in the recording under way.
dial() { xdotool key Return; tones_end "${1:-16}" "${2:-$((16 * (tone_ms + silence_ms)))}"; }

# key_minus_cold ARRAY COMMAND...: RUNS times, COMMAND playing 5.WAV cold and
# then key 5 pressed (Return through XTest, sent by a process already running)
# in one recording. Both are timed from the recorder's start, whose own delay
# is unknown but the same for both, so only their difference goes into ARRAY
# (ms; below 0: the key is heard sooner). A run in which either is not
# found, or a bound ended (bounded), is left out. Leaves the focus on key 5.
key_minus_cold() {
  local -n diffs=$1
  local name=$1 r t_rec t_cold t_key onsets
  shift
  click_at "$wid" ${key_at[5]}
  sleep 0.5
  coproc PRESS { "$BUILD/bench/keypress" Return; }
  for ((r = 0; r < RUNS; r++)); do
    t_rec=$(now_ns)
    start_recording "$work/lat.raw"
    t_cold=$(now_ns)
    bounded "$name" "$@" || { stop_recording; continue; }
    sleep 0.5
    echo >&"${PRESS[1]}"; read -r t_key <&"${PRESS[0]}"
    bounded "$name" tones_end 2 $((2 * (tone_ms + silence_ms))) || { stop_recording; continue; }
    stop_recording
    mapfile -t onsets < <("$tonespans" "$work/lat.raw" | awk '{print $1}')
    [ ${#onsets[@]} -ge 2 ] || continue
    diffs+=("$(( (onsets[1] - (t_key - t_rec) / 1000000) - (onsets[0] - (t_cold - t_rec) / 1000000) ))")
  done
  stop_pid "$PRESS_PID"
}

# key_minus_click ARRAY: RUNS times, key 5 pressed as in key_minus_cold (the
# focus already on it) with a click written 150 ms before the press into an
# already running 5 ms stream (audio-server.sh play), both in one recording.
# The tone's onset minus the click's, less those 150 ms, goes into ARRAY (ms):
# how much later than that stream the key is heard. A run in which either is
# not found, or whose bound passed (bounded), is left out.
key_minus_click() {
  local -n clicks=$1
  local name=$1 r pacat diff
  mkfifo "$work/click.fifo"
  "$(dirname "${BASH_SOURCE[0]}")/../tests/support/audio-server.sh" play "$PELORIN_AUDIO_DIR" <"$work/click.fifo" &
  pacat=$!
  coproc PRESS { "$BUILD/bench/keypress" Return "$work/click.fifo"; }
  sleep 0.5
  for ((r = 0; r < RUNS; r++)); do
    start_recording "$work/abs.raw"
    echo >&"${PRESS[1]}"; read -r _ <&"${PRESS[0]}"
    bounded "$name" tones_end 2 $((2 * (tone_ms + silence_ms))) || { stop_recording; continue; }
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
  local title=$1 t0 mapped pid rss waiter
  shift
  coproc WAIT { "$BUILD/bench/waitmap" "$title" "${STARTUP_WAIT_S:-10}"; }
  waiter=$WAIT_PID # bash forgets it once the watcher has ended
  read -r _ <&"${WAIT[0]}"
  t0=$(now_ns)
  (cd "$tones" && exec "$@") >/dev/null 2>&1 & pid=$!
  read -r mapped <&"${WAIT[0]}" || mapped=$t0
  wait "$waiter" 2>/dev/null || true
  until_ok "${SETTLE_S:-10}" settled "$pid" || true
  rss=$(awk '/^VmHWM/ {print $2}' /proc/$pid/status 2>/dev/null || echo 0)
  stop_pid "$pid"
  awk -v ns=$((mapped - t0)) 'BEGIN {printf "%.1f", ns / 1e6}'
  echo " $rss"
}

# settled PID: whether the process's threads, all together, have run for
# less than 1 ms in the last 0.2 s: its start is over (what it loads after
# its window maps, it has loaded), or the process has ended.
settled() {
  local before
  before=$(ran_ns "$1")
  sleep 0.2
  [ "$(($(ran_ns "$1") - before))" -lt 1000000 ]
}
# ran_ns PID: how long all threads of PID have run (ns), 0 once it has ended.
ran_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {print s + 0}'; }

# dials_counted OURS REFERENCE DIALS LOOPS COMMAND...: with LOOPS busy loops
# running (0: none), DIALS times the keypad's dial (the sixteen keys typed by
# start_dial, Enter in the dial box) and COMMAND playing the sixteen files,
# in turn, each in a recording of its own. Into the variables OURS and
# REFERENCE go count_tones' figures of all their tones added up, and then
# how many dials were heard exactly as the sixteen keys; a dial a bound
# ended is not counted but noted under their names (bounded).
dials_counted() {
  local -n counted_ours=$1 counted_ref=$2
  local dials=$3 loops=$4 dial_nr ours_name=$1 ref_name=$2
  shift 4
  local -a ours_sums=(0 0 0 0 0) ref_sums=(0 0 0 0 0)
  # heard_in WHO NAME COMMAND...: counts what is heard while COMMAND runs
  # into WHO's sums, a bound that ends it under NAME.
  heard_in() {
    local -n sums=$1
    local who=${1%_sums} name=$2 heard i figures
    shift 2
    recorded "$work/load.raw" "$name" "$@" 2>/dev/null || return 0
    heard=$(decoded "$work/load.raw")
    [ -n "${LOAD_LOG:-}" ] && echo "$who, $loops loops: $heard" >>"$LOAD_LOG"
    read -ra figures <<<"$(count_tones "$all_keys" "$heard")"
    for i in 0 1 2 3; do sums[i]=$((sums[i] + figures[i])); done
    if [ "$heard" = "$all_keys" ]; then sums[4]=$((sums[4] + 1)); fi
  }
  click_at "$wid" $dial_box # Enter dials from there
  start_busy "$loops"
  for ((dial_nr = 0; dial_nr < dials; dial_nr++)); do
    heard_in ours_sums "$ours_name" dial
    heard_in ref_sums "$ref_name" "$@"
  done
  stop_busy
  counted_ours="${ours_sums[*]}" counted_ref="${ref_sums[*]}"
}

# dials_said NAME DIALS: how a row says dials_counted's figures in the variable NAME.
dials_said() {
  local figures
  read -ra figures <<<"${!1}"
  echo "${figures[4]} of $2 dials exact ($(tones_said "${figures[*]:0:4}"))$(cuts_said "$1")"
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
# tones with 30 ms of silence, to its end, then aplay plays the same files in
# turn in one process, to its exit, each in a recording of its own. What the
# row says of each goes into the variables OURS and REFERENCE (long_said),
# nothing if a bound ended it (bounded, under their names).
long_dial_under_load() {
  local -n said_long=$1 said_long_ref=$2
  local short=$work/short keys= played=() i n=${LONG_KEYS:-1000}
  "$BUILD/tool/pelorin-tones" make "$short" --tone-ms 40 --silence-ms 30 >/dev/null
  for ((i = 0; i < n; i++)); do
    keys+=${all_keys:i % ${#all_keys}:1}
    played+=("${files[i % ${#files[@]}]}")
  done
  # aplay opens each file anew, about 100 ms a file more, and on PipeWire
  # under load now and then hangs in a drain: it is ended well after that.
  aplay_long() { (cd "$short" && timeout -k 3 $((n * 250 / 1000 + 30)) aplay -q "${played[@]}") 2>/dev/null; }
  start_dial "$short" "$keys"
  start_busy "${LONG_LOOPS:-4}"
  said_long= said_long_ref=
  if recorded "$work/long.raw" "$1" dial "$n" $((n * 70)); then said_long=$(long_said "$keys" "$work/long.raw"); fi
  kill "$APP_PID"; wait_exit "$APP_PID"
  if recorded "$work/long.raw" "$2" aplay_long; then said_long_ref=$(long_said "$keys" "$work/long.raw"); fi
  stop_busy
}

# long_said KEYS RECORDING: count_tones of KEYS in RECORDING as a row says
# it, and how long the tones lasted there from the first one's start to the
# last one's end, in all and per key.
long_said() {
  local spans
  spans=$("$tonespans" "$2" | sed -n '1s/ .*//p;$s/.* //p' | paste -sd' ')
  echo "$(tones_said "$(count_tones "$1" "$(decoded "$2")")"); $(awk -v n=${#1} '{d = $2 - $1; printf "%.1f s, %.1f ms a tone", d / 1000, d / n}' <<<"$spans")"
}

# tones_said "EXACT LOST SPLIT EXTRA": how a row says count_tones' figures.
tones_said() {
  local exact lost split extra
  read -r exact lost split extra <<<"$1"
  echo "$exact exact, $lost lost, $split split$( [ "$extra" = 0 ] || echo ", $extra extra")"
}

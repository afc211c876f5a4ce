# The measurements of scripts/bench.sh; runs under with-servers.sh --display.
#   measure.sh          the whole table, on the route with-servers.sh started
#   measure.sh sound    only the rows that depend on the route, named after it
#   measure.sh quick    the added gap and key to sound alone, on that route,
#                       in under a minute: after any change to the player or the window
#   measure.sh long     the long dial under load alone, on that route
# SOUND_ROWS: a file of such rows from other routes, printed beside this one's.
part=${1:-all}
. "$(dirname "$0")/common.sh"
PELORIN=$BUILD/app/pelorin
case $PELORIN_AUDIO in
pulse) route=PulseAudio ;;
pipewire) route="PipeWire through ALSA's PipeWire plugin" ;;
pipewire-pulse) route="PipeWire through ALSA's PulseAudio plugin" ;;
esac
# Key to sound at the sink, by the server's clock, beside the route's floor
# (bench/keytosound.sh): "floor=MS rested=MS warm=MS".
key_to_sound() { N=${1:-16} bash "$(dirname "$0")/keytosound.sh"; }
kts() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<<"$abs"; }
abs_row() {
  echo "| Key to sound at the sink on $route, a key after a rest / just after a tone (ms) | $(kts rested) / $(kts warm) | the route's floor, a player kept prepared that writes at the press: $(kts floor) | within 3 ms of the floor |"
}
# The shortest and longest tone of the dials gap_of recorded into `lengths`.
lengths_row() {
  echo "| Tone lengths at the sink in those dials, shortest-longest (ms) | $(printf '%s\n' "${lengths[@]}" | sort -n | sed -n '1p;$p' | paste -sd-) | the files' tone: $tone_ms | within 1 of it |"
}
long_row() {
  echo "| Tones of a ${LONG_KEYS:-1000}-key dial (40 ms tones, 30 ms of silence) under load (${LONG_LOOPS:-4} busy loops), on $route, heard; its length from the first tone's start to the last one's end | $(with_cuts "$long_ours" long_ours) | aplay, one process, in turn: $(with_cuts "$long_aplay" long_aplay) | all exact, 70 ms a tone |"
}

if [ "$part" = long ]; then
  long_dial_under_load long_ours long_aplay
  long_row
  exit 0
fi
if [ "$part" = quick ]; then
  declare -a ours=() lengths=()
  start_dial
  for ((r = 0; r < 2; r++)); do gap_of ours dial; done
  kill "$APP_PID"; wait_exit "$APP_PID"
  abs=$(key_to_sound 5)
  cat <<ROWS
| Figure | Pelorin | Reference | Goal |
|---|---|---|---|
| Added gap between tones of a 16-key dial, on $route (ms) | $(m "${ours[@]}")$(cuts_said ours) | | ≤ 1 |
$(lengths_row)
$(abs_row)

Quick run: 2 dials, 5 presses a case.
ROWS
  exit 0
fi

# The references: aplay of the sixteen files in one process, and one aplay
# per file, each ended after 15 s: PipeWire's plugin now and then hangs aplay
# in its drain (seen on a quiet machine too), and the benchmark must end.
# aplay_each fails as the last aplay that failed.
aplay_all() { (cd "$tones" && timeout -k 3 15 aplay -q "${files[@]}"); }
aplay_each() { (cd "$tones" && s=0 && for f in "${files[@]}"; do timeout -k 3 15 aplay -q "$f" || s=$?; done && exit $s); }

declare -a ours=() lengths=() one_aplay=() per_file=() key_minus_aplay=()
start_dial
# Idle: 30 s before the first key, then 30 s after a dial has ended.
read -r before_ms before_sw < <(cost_over "$APP_PID" "${IDLE_S:-30}")
recorded "$work/idle.raw" idle dial || true
sleep 2.5 # the device rests 2 s after its last tone
read -r after_ms after_sw < <(cost_over "$APP_PID" "${IDLE_S:-30}")
for ((r = 0; r < RUNS; r++)); do
  gap_of ours dial
  gap_of one_aplay aplay_all
  gap_of per_file aplay_each
done
key_minus_cold key_minus_aplay timeout -k 3 15 aplay -q "$tones/5.WAV"
# Dials heard exactly with the machine busy, the keypad's and aplay's in turn.
dials_counted load_ours load_aplay "${LOAD_DIALS:-10}" "${LOAD_LOOPS:-32}" aplay_all

kill "$APP_PID"; wait_exit "$APP_PID"
long_dial_under_load long_ours long_aplay
abs=$(key_to_sound)
# Start-up to the window being mapped, and peak memory once the start is
# over, on this route: at least 15 starts of each program, taken in turn, so
# that no one cold start decides a median.
declare -a ours_start ours_rss min_start min_rss label_start label_rss ref_start ref_rss
starts=$((RUNS > 15 ? RUNS : 15))
for ((r = 0; r < starts; r++)); do
  read -r ms kb < <(startup Pelorin "$PELORIN"); ours_start+=("$ms"); ours_rss+=("$kb")
  read -r ms kb < <(startup Minimal "$BUILD/bench/minimalwindow"); min_start+=("$ms"); min_rss+=("$kb")
  read -r ms kb < <(startup Minimal "$BUILD/bench/minimalwindow" --label); label_start+=("$ms"); label_rss+=("$kb")
  read -r ms kb < <(startup Reference "$BUILD/bench/referencewindow"); ref_start+=("$ms"); ref_rss+=("$kb")
done

sound_rows() {
  cat <<ROWS
| Added gap between tones of a 16-key dial, on $route (ms) | $(m "${ours[@]}")$(cuts_said ours) | aplay, one process: $(m "${one_aplay[@]}")$(cuts_said one_aplay); one aplay per file: $(m "${per_file[@]}")$(cuts_said per_file) | ≤ 1 |
$(lengths_row)
$(abs_row)
| Key to sound on $route, minus a cold aplay's start to sound (ms) | $(m "${key_minus_aplay[@]}")$(cuts_said key_minus_aplay) | a cold aplay of the same file: 0 | below 0 |
| Dials of 16 keys heard exactly under load (${LOAD_LOOPS:-32} busy loops), on $route | $(dials_said load_ours "${LOAD_DIALS:-10}") | aplay, one process, in turn: $(dials_said load_aplay "${LOAD_DIALS:-10}") | all |
$(long_row)
| Idle from 2 s after a dial, on $route: CPU (ms), context switches in ${IDLE_S:-30} s | $after_ms, $after_sw$(cuts_said idle) | the keypad before its first key: $before_ms, $before_sw | ≤ 50, ≤ 60 |
| Start-up, exec to window mapped, on $route (ms) | $(m "${ours_start[@]}") | Qt 6 window with the same controls and ALSA opened: $(m "${ref_start[@]}"); minimal Qt 6 window: $(m "${min_start[@]}"); the same with one label: $(m "${label_start[@]}") | within 5 % of the first |
| Peak RSS, on $route (MB) | $(mb "${ours_rss[@]}") | Qt 6 window with the same controls and ALSA opened: $(mb "${ref_rss[@]}"); minimal Qt 6 window: $(mb "${min_rss[@]}"); the same with one label: $(mb "${label_rss[@]}") | within 10 % of the first |
ROWS
}
if [ "$part" = sound ]; then
  sound_rows
  exit 0
fi

# Long dials, in-process: the time beyond the tones' own length.
dial_runs=$(cd "$tones" && for ((r = 0; r < 3; r++)); do QT_QPA_PLATFORM=offscreen "$BUILD/bench/dialbench" $((tone_ms + silence_ms)) 10000 100000 1000000; done)
dial() { echo "$dial_runs" | awk -v n=$1 -v k=$2 '$1==n && $2==k {print $3}' | median; }

cat <<TABLE
| Figure | Pelorin | Reference | Goal |
|---|---|---|---|
$(sound_rows)
$(cat "${SOUND_ROWS:-/dev/null}")
| Dial of 10^4 / 10^5 / 10^6 characters, no key (ms) | $(dial 10000 0) / $(dial 100000 0) / $(dial 1000000 0) | growth 10^4 → 10^6 should be about ×100 (linear) | |
| Same with 20 keys spread through, beyond the tones (ms) | $(dial 10000 20) / $(dial 100000 20) / $(dial 1000000 20) | | |

Median of $RUNS runs (start-up and peak RSS: $starts starts of each program, in turn; long dials: 3). Tone files: ${tone_ms} ms of tone, ${silence_ms} ms of silence.
Recorder: at 22050 Hz with a fixed latency (parec 5 ms, pw-record 20 ms), which quantises the gaps; key to sound by the sink's own clock (bench/latency/); a private null sink on each server (PulseAudio $(pulseaudio --version | awk '{print $2}') with norewinds=1; PipeWire $(pipewire --version | sed -n 's/^Linked with libpipewire \([0-9.]*\).*/\1/p') with WirePlumber and its pulse server).
TABLE

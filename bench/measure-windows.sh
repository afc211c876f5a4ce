# The Windows measurements of scripts/bench.sh: the program under Wine, each
# figure beside its reference in the same run. Runs under with-servers.sh
# --display and tests/windows/with-wine.sh (PELORIN is the program under Wine).
# BUILD: the Linux build (tone maker, recorder helpers); WINBUILD: the Windows
# build that runs here; EXE32: the 32-bit program, whose size is reported.
set -euo pipefail
. "$(dirname "$0")/../tests/support/e2e.sh"
. "$(dirname "$0")/common.sh"
tonespans=$BUILD/bench/tonespans
wine_run=$(cd "$(dirname "$0")/../tests/windows" && pwd)/wine-run.sh
work=$(mktemp -d)
trap 'kill "${APP_PID:-}" "${REC_PID:-}" 2>/dev/null; rm -rf "$work"' EXIT
tones=$work/tones
tone_ms=100 silence_ms=70
"$BUILD/tool/pelorin-tones" make "$tones" --tone-ms $tone_ms --silence-ms $silence_ms >/dev/null
keys=(1 2 3 4 5 6 7 8 9 0 Ast '#' A B C D)
files=("${keys[@]/%/.WAV}")
"$WINESERVER" -p # one server for the whole run, as on a desktop where Wine is in use

# Silence added per tone of a 16-tone recording, beyond the files' own: judged
# by the span from the first tone's start to the last one's end, which an
# underrun splitting a tone does not change.
added_per_tone() {
  "$tonespans" "$1" | awk -v t=$tone_ms -v s=$silence_ms 'NR==1 {a=$1} {b=$2} END {printf "%.1f\n", (b-a-16*t-15*s)/15}'
}

# The warm-up start: the first program of a prefix pays for setting it up.
(cd "$tones" && "$wine_run" "$WINBUILD/bench/windows/mciplay.exe" 5.WAV) >/dev/null 2>&1 || true

declare -a ours mci
start_pelorin "$tones"
wid=$(window_of Pelorin)
xdotool windowfocus --sync "$wid"
click_at "$wid" 57 175
xdotool type '1234567890*#ABCD'
for ((r = 0; r < RUNS; r++)); do
  start_recording "$work/ours.raw"; xdotool key Return; sleep 4; stop_recording
  ours+=("$(added_per_tone "$work/ours.raw")")
  start_recording "$work/mci.raw"; (cd "$tones" && "$wine_run" "$WINBUILD/bench/windows/mciplay.exe" "${files[@]}") >/dev/null 2>&1; stop_recording
  mci+=("$(added_per_tone "$work/mci.raw")")
done

# Key to sound: a key press by a process already running, against the
# reference playing the same file cold, both timed from the recorder's start.
declare -a key_minus_mci
click_at "$wid" 51 70
sleep 0.5
coproc PRESS { "$BUILD/bench/keypress" Return; }
for ((r = 0; r < RUNS; r++)); do
  t_rec=$(now_ns)
  start_recording "$work/lat.raw"
  t_mci=$(now_ns); (cd "$tones" && "$wine_run" "$WINBUILD/bench/windows/mciplay.exe" 5.WAV) >/dev/null 2>&1; sleep 0.5
  echo >&"${PRESS[1]}"; read -r t_key <&"${PRESS[0]}"; sleep 0.6
  stop_recording
  mapfile -t onsets < <("$tonespans" "$work/lat.raw" | awk '{print $1}')
  key_minus_mci+=("$(( (onsets[1] - (t_key - t_rec) / 1000000) - (onsets[0] - (t_mci - t_rec) / 1000000) ))")
done
kill "$PRESS_PID"; wait "$PRESS_PID" 2>/dev/null || true
kill "$APP_PID"; wait "$APP_PID" 2>/dev/null || true

# Start-up to the window being mapped, and the peak memory of the process.
# Wine starts slower than a native program: more time for the window, and
# for the process to settle before its memory is read.
STARTUP_WAIT_S=20 SETTLE_S=1
declare -a ours_start ours_rss bare_start bare_rss
for ((r = 0; r < RUNS; r++)); do
  read -r ms kb < <(startup Pelorin "$PELORIN"); ours_start+=("$ms"); ours_rss+=("$kb")
  read -r ms kb < <(startup Bare "$wine_run" "$WINBUILD/bench/windows/barewindow.exe"); bare_start+=("$ms"); bare_rss+=("$kb")
done
stripped=$(mktemp)
i686-w64-mingw32-strip -o "$stripped" "$EXE32"
size=$(stat -c %s "$stripped"); rm -f "$stripped"

cat <<TABLE
| Figure (Windows, under Wine) | Pelorin | Reference | Goal |
|---|---|---|---|
| Added gap between the tones of a 16-key dial (ms per tone) | $(m "${ours[@]}") | MCI open, play wait, close per file, one process: $(m "${mci[@]}") | ≤ ¼ of the reference, ≤ 5 |
| Key to sound, minus a cold MCI play's start to sound (ms) | $(m "${key_minus_mci[@]}") | the MCI reference started cold: 0 | below 0 |
| Start-up, process start to window mapped (ms) | $(m "${ours_start[@]}") | a bare Win32 window: $(m "${bare_start[@]}") | within 10 % |
| Peak memory of the process (MB) | $(mb "${ours_rss[@]}") | the same bare window: $(mb "${bare_rss[@]}") | within 10 % |
| Size of pelorin.exe (32-bit), stripped (KB) | $((size / 1024)) | | under 2048 |

Median of $RUNS runs; $WINE_NOTE
TABLE

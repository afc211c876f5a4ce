# The Windows measurements of scripts/bench.sh: the program under Wine, each
# figure beside its reference in the same run. Runs under with-servers.sh
# --display and tests/windows/with-wine.sh (PELORIN is the program under Wine).
# BUILD: the Linux build (tone maker, recorder helpers); WINBUILD: the Windows
# build that runs here; EXE32: the 32-bit program as the download holds it
# (stripped), whose size is reported.
#   measure-windows.sh [quick]   quick: one dial of each and one start of each program
. "$(dirname "$0")/common.sh"
quick=0
[ "${1:-}" = quick ] && quick=1
wine_run=$(cd "$(dirname "$0")/../tests/windows" && pwd)/wine-run.sh

# The reference: MCI open, play wait and close of each file named, in one
# process, ended after 15 s as aplay is on Linux.
mci() { (cd "$tones" && timeout -k 3 15 "$wine_run" "$WINBUILD/bench/windows/mciplay.exe" "$@") >/dev/null 2>&1; }
# The warm-up start: the first program of a prefix pays for setting it up.
mci 5.WAV || true

declare -a ours mci_gap key_minus_mci
start_dial
for ((r = 0; r < RUNS; r++)); do
  gap_of ours dial
  gap_of mci_gap mci "${files[@]}"
done
declare -a key_minus_click
if [ $quick = 0 ]; then
  key_minus_cold key_minus_mci mci 5.WAV
  key_minus_click key_minus_click
  # Each tone of dials heard, on quiet cores and with the run's cores busy.
  dials_counted quiet_ours quiet_mci "${COUNT_DIALS:-16}" 0 mci "${files[@]}"
  dials_counted load_ours load_mci "${COUNT_DIALS:-16}" "${COUNT_LOOPS:-4}" mci "${files[@]}"
fi
stop_pid "$APP_PID"

# Start-up to the window being mapped, and the peak memory of the process.
# Wine starts slower than a native program: more time for the window, and
# for the process to settle (its start over) before its memory is read.
STARTUP_WAIT_S=20 SETTLE_S=20
# The references: the keypad's window and wave device the plain way, with the
# keypad's common controls and with user32's classic ones, and a bare window.
# Under Wine a start varies by ±20 ms from one to the next: three times as many
# starts as other runs, at least 15, taken in turn.
declare -a ours_start ours_rss ref_start ref_rss classic_start classic_rss bare_start bare_rss
starts=$((3 * RUNS > 15 ? 3 * RUNS : 15))
[ $quick = 1 ] && starts=1
for ((r = 0; r < starts; r++)); do
  read -r ms kb < <(startup Pelorin "$PELORIN"); ours_start+=("$ms"); ours_rss+=("$kb")
  read -r ms kb < <(startup Reference "$wine_run" "$WINBUILD/bench/windows/referencewindow.exe"); ref_start+=("$ms"); ref_rss+=("$kb")
  read -r ms kb < <(startup Reference "$wine_run" "$WINBUILD/bench/windows/classicwindow.exe"); classic_start+=("$ms"); classic_rss+=("$kb")
  read -r ms kb < <(startup Bare "$wine_run" "$WINBUILD/bench/windows/barewindow.exe"); bare_start+=("$ms"); bare_rss+=("$kb")
done
size=$(stat -c %s "$EXE32")

key_rows=
[ $quick = 1 ] || key_rows="
| Key to sound, minus a cold MCI play's start to sound (ms) | $(m "${key_minus_mci[@]}")$(cuts_said key_minus_mci) | the MCI reference started cold: 0 | below 0 |
| Key to sound, absolute, against a click sent at the press into a running 5 ms stream (ms) | $(m "${key_minus_click[@]}")$(cuts_said key_minus_click) | the click: 0 | ≤ 20 |
| Dials of 16 keys heard exactly, quiet | $(dials_said quiet_ours "${COUNT_DIALS:-16}") | MCI, in turn: $(dials_said quiet_mci "${COUNT_DIALS:-16}") | all |
| Dials of 16 keys heard exactly, under load (${COUNT_LOOPS:-4} busy loops) | $(dials_said load_ours "${COUNT_DIALS:-16}") | MCI, in turn: $(dials_said load_mci "${COUNT_DIALS:-16}") | all |"
cat <<TABLE
| Figure (Windows, under Wine) | Pelorin | Reference | Goal |
|---|---|---|---|
| Added gap between tones of a 16-key dial (ms) | $(m "${ours[@]}")$(cuts_said ours) | MCI open, play wait, close per file, one process: $(m "${mci_gap[@]}")$(cuts_said mci_gap) | ≤ ¼ of the reference, ≤ 5 |$key_rows
| Start-up, process start to window mapped (ms) | $(m "${ours_start[@]}") | Win32 window with the same controls (common controls 6) and the wave device opened: $(m "${ref_start[@]}"); the same with user32's classic controls: $(m "${classic_start[@]}"); a bare Win32 window: $(m "${bare_start[@]}") | within 10 % of the first |
| Peak memory of the process (MB) | $(mb "${ours_rss[@]}") | Win32 window with the same controls (common controls 6) and the wave device opened: $(mb "${ref_rss[@]}"); the same with user32's classic controls: $(mb "${classic_rss[@]}"); a bare Win32 window: $(mb "${bare_rss[@]}") | within 10 % of the first |
| Size of pelorin.exe (32-bit), stripped (KB) | $((size / 1024)) | | under 2048 |

Median of $RUNS runs (start-up and memory: $starts starts); $WINE_NOTE
TABLE

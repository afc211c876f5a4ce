#!/usr/bin/env bash
# Benchmarks, each figure beside its reference in the same run (median of RUNS,
# default 5): the added gap between the tones of a dial, the tones' lengths
# and key to sound at the sink, idle cost, dials under load, start-up and peak
# memory, and dials of very long strings, with the sound figures on each of
# the three routes (bench/measure.sh); then the Windows program's figures
# under Wine (scripts/windows.sh --bench, bench/measure-windows.sh).
# Prints two Markdown tables.
#   ./scripts/bench.sh [RUNS]
#   ./scripts/bench.sh --quick   the added gap and key to sound on PulseAudio
#                                (under a minute), then one dial and one start
#                                of each program under Wine: after any change
#                                to the player or the window
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
"$top/scripts/setup.sh" --test
cmake -S "$top" -B "$top/build" -DBUILD_TESTING=ON >/dev/null
cmake --build "$top/build" -j"$(nproc)" >/dev/null
rows=$(mktemp) windows=$(mktemp)
trap 'rm -f "$rows" "$windows"' EXIT
servers=("$top/tests/support/with-servers.sh" --display --)
if [ "$runs" = --quick ]; then
  BUILD=$top/build PELORIN_AUDIO=pulse "${servers[@]}" bash "$top/bench/measure.sh" quick
else
  for route in pipewire pipewire-pulse; do
    RUNS=$runs BUILD=$top/build PELORIN_AUDIO=$route "${servers[@]}" bash "$top/bench/measure.sh" sound >>"$rows"
  done
  RUNS=$runs BUILD=$top/build SOUND_ROWS=$rows PELORIN_AUDIO=pulse "${servers[@]}" bash "$top/bench/measure.sh"
fi
echo
# The Windows build's own output is shown only if it fails.
"$top/scripts/windows.sh" --bench "$runs" >"$windows" 2>&1 || { cat "$windows" >&2; exit 1; }
sed -n '/^|/,$p' "$windows"

#!/usr/bin/env bash
# Benchmarks, each figure beside its reference in the same run (median of RUNS,
# default 5): the added gap between the tones of a dial, key to sound, start-up
# and peak memory, and dials of very long strings, with the sound figures on
# PulseAudio and on PipeWire (bench/measure.sh); then the Windows program's
# figures under Wine (scripts/windows.sh --bench, bench/measure-windows.sh).
# Prints two Markdown tables.
#   ./scripts/bench.sh [RUNS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
"$top/scripts/setup.sh" --test
cmake -S "$top" -B "$top/build" -DBUILD_TESTING=ON >/dev/null
cmake --build "$top/build" -j"$(nproc)" >/dev/null
rows=$(mktemp) windows=$(mktemp)
trap 'rm -f "$rows" "$windows"' EXIT
RUNS=$runs BUILD=$top/build PELORIN_AUDIO=pipewire "$top/tests/support/with-servers.sh" --display -- \
  bash "$top/bench/measure.sh" sound >"$rows"
RUNS=$runs BUILD=$top/build SOUND_ROWS=$rows "$top/tests/support/with-servers.sh" --display -- bash "$top/bench/measure.sh"
echo
# The Windows build's own output is shown only if it fails.
"$top/scripts/windows.sh" --bench "$runs" >"$windows" 2>&1 || { cat "$windows" >&2; exit 1; }
sed -n '/^|/,$p' "$windows"

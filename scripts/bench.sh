#!/usr/bin/env bash
# Benchmarks, each figure beside its reference in the same run (median of RUNS,
# default 5): the added gap between the tones of a dial, key to sound, start-up
# and peak memory, and dials of very long strings, with the sound figures on
# PulseAudio and on PipeWire; then the Windows program's
# figures under Wine (scripts/windows.sh --bench). Prints two Markdown tables.
#   ./scripts/bench.sh [RUNS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" --test
cmake -S "$top" -B "$top/build" -DBUILD_TESTING=ON >/dev/null
cmake --build "$top/build" -j"$(nproc)" >/dev/null
rows=$(mktemp)
trap 'rm -f "$rows"' EXIT
RUNS=${1:-5} BUILD=$top/build PELORIN_AUDIO=pipewire "$top/tests/support/with-servers.sh" --display -- \
  bash "$top/bench/measure.sh" sound >"$rows"
RUNS=${1:-5} BUILD=$top/build SOUND_ROWS=$rows "$top/tests/support/with-servers.sh" --display -- bash "$top/bench/measure.sh"
echo
"$top/scripts/windows.sh" --bench "${1:-5}" 2>&1 | sed -n '/^|/,$p'


#!/usr/bin/env bash
# Sets up, builds, makes a folder of tone files and starts the keypad there.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$top/build" -j"$(nproc)"
tones=$top/build/tones
"$top/build/tool/pelorin-tones" make "$tones"
cd "$tones"
exec "$top/build/app/pelorin"

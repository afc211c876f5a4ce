#!/usr/bin/env bash
# Benchmarks, each figure beside its reference in the same run (median of RUNS,
# default 5): the added gap between the tones of a dial, the tones' lengths
# and key to sound at the sink, idle cost, dials under load, start-up and peak
# memory, and dials of very long strings, with the sound figures on each of
# the three routes (bench/measure.sh); then the Windows program's figures
# under Wine (scripts/windows.sh --bench, bench/measure-windows.sh).
# Prints two Markdown tables and writes them into docs/BENCHMARKS.md, with
# what each row measures (bench/BENCHMARKS.md.in), the commit measured, the
# date, the command and the machine.
#   ./scripts/bench.sh [RUNS]
#   ./scripts/bench.sh --quick   the added gap and key to sound on PulseAudio
#                                (under a minute), then one dial and one start
#                                of each program under Wine: after any change
#                                to the player or the window; writes nothing
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
"$top/scripts/setup.sh" --test
cmake -S "$top" -B "$top/build" -DBUILD_TESTING=ON >/dev/null
cmake --build "$top/build" -j"$(nproc)" >/dev/null
rows=$(mktemp) linux=$(mktemp) windows=$(mktemp)
trap 'rm -f "$rows" "$linux" "$windows"' EXIT
# What was measured and where, for the page and after the quick tables:
# said before the run, which takes long enough for the work tree to change
# meanwhile.
run_line() {
  local changed= subject
  git -C "$top" diff --quiet HEAD -- . ':!docs/BENCHMARKS.md' || changed=", with changes not yet committed"
  subject=$(git -C "$top" log -1 --format=%s)
  [ ${#subject} -le 80 ] || subject="${subject:0:80}…"
  cat <<EOF
- Commit: $(git -C "$top" rev-parse --short HEAD)$changed, "$subject"
- Date: $(date -u '+%Y-%m-%d %H:%M UTC')
- Command: \`./scripts/bench.sh $runs\`, on cores $(taskset -pc $$ | sed 's/.*: //') ($(nproc) of the machine's $(getconf _NPROCESSORS_ONLN))
- Machine: $(getconf _NPROCESSORS_ONLN) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2/1048576}' /proc/meminfo), $(. /etc/os-release; echo "$PRETTY_NAME"), Linux $(uname -r)
EOF
}
said=$(run_line)
servers=("$top/tests/support/with-servers.sh" --display --)
if [ "$runs" = --quick ]; then
  BUILD=$top/build PELORIN_AUDIO=pulse "${servers[@]}" bash "$top/bench/measure.sh" quick
else
  for route in pipewire pipewire-pulse; do
    RUNS=$runs BUILD=$top/build PELORIN_AUDIO=$route "${servers[@]}" bash "$top/bench/measure.sh" sound >>"$rows"
  done
  RUNS=$runs BUILD=$top/build SOUND_ROWS=$rows PELORIN_AUDIO=pulse "${servers[@]}" bash "$top/bench/measure.sh" | tee "$linux"
fi
echo
# The Windows build's own output is shown only if it fails.
"$top/scripts/windows.sh" --bench "$runs" >"$windows" 2>&1 || { cat "$windows" >&2; exit 1; }
# The tables from their first row on: what the helpers printed before them is theirs.
sed -i -n '/^|/,$p' "$linux" "$windows"
cat "$windows"
if [ "$runs" = --quick ]; then
  printf '\n%s\n' "$said"
  exit 0
fi
mkdir -p "$top/docs"
RUN=$said awk -v linux="$linux" -v windows="$windows" '
  function table(f,   line) { while ((getline line < f) > 0) print line }
  $0 == "@RUN@" { print ENVIRON["RUN"]; next }
  $0 == "@LINUX@" { table(linux); next }
  $0 == "@WINDOWS@" { table(windows); next }
  { print }' "$top/bench/BENCHMARKS.md.in" >"$top/docs/BENCHMARKS.md"
echo "bench: written to docs/BENCHMARKS.md"

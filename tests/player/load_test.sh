#!/usr/bin/env bash
# A busy machine never splits a tone: with more busy loops than cores, the
# sixteen tone files played one after another are heard as sixteen keys,
# each once, round after round.
#   PLAYFILES=... PELORIN_TONES=... load_test.sh      (under with-servers.sh)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/testlib.sh"
: "${PLAYFILES:?}" "${PELORIN_TONES:?}"
work=$(mktemp -d)
trap 'stop_busy; rm -rf "$work"' EXIT
"$PELORIN_TONES" make "$work" >/dev/null || fail "cannot make tone files"
cd "$work" || exit 1
files=(1 2 3 4 5 6 7 8 9 0 Ast '#' A B C D)
files=("${files[@]/%/.WAV}")

busy=$((8 * $(nproc)))
start_busy "$busy"
for round in 1 2 3; do
  start_recording "$work/rec.raw"
  sleep 1 # the recorder, too, starts late on a busy machine
  out=$($PLAYFILES play "${files[@]}" 2>&1)
  stop_recording
  [ "$(grep -c '^played ' <<<"$out")" = 16 ] || fail "round $round: $out"
  heard=$(decoded "$work/rec.raw")
  [ "$heard" = '1234567890*#ABCD' ] || fail "$(heard_wrong '1234567890*#ABCD' "$heard" "round $round with $busy busy loops")"
done
pass "with $busy busy loops on $(nproc) cores the sixteen tones are heard exactly, three rounds out of three"

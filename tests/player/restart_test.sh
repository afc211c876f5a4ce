#!/usr/bin/env bash
# The sound server goes away while the player is idle, its device kept from
# the last tone: restarted (cleanly or by a crash), the next tone is heard;
# stopped, the next tone reports the open's error at once; back again, the
# next tone is heard. The same scenario for every server and platform.
#   PLAYFILES=... PELORIN_TONES=... restart_test.sh      (under with-servers.sh)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/e2e.sh"
: "${PLAYFILES:?}" "${PELORIN_TONES:?}" "${PELORIN_AUDIO_DIR:?}"
server=$here/../support/audio-server.sh
work=$(mktemp -d)
trap 'exec 4>&- 5<&-; rm -rf "$work"' EXIT
"$PELORIN_TONES" make "$work" >/dev/null || fail "cannot make tone files"
cd "$work" || exit 1
mkfifo to from
$PLAYFILES lines <to >from &
exec 4>to 5<from

# play FILE: plays FILE in the running player; sets OUT and MS (from the request to the answer).
play() {
  local t0=$(date +%s%N)
  echo "$1" >&4
  read -r -t 10 OUT <&5 || fail "$1: no answer within 10 s"
  OUT=${OUT%$'\r'} MS=$(( ($(date +%s%N) - t0) / 1000000 ))
}

play 1.WAV
[ "${OUT% *}" = "played 1.WAV" ] || fail "the first tone: $OUT"
for how in stop crash; do
  sleep 0.5
  if [ $how = crash ]; then "$server" stop "$PELORIN_AUDIO_DIR" -9; else "$server" stop "$PELORIN_AUDIO_DIR"; fi
  "$server" start "$PELORIN_AUDIO_DIR" || fail "the sound server did not start again"
  start_recording "$work/rec.raw"
  play 5.WAV
  expect_heard 5 "the first tone after a server $how and restart ($OUT)"
  pass "after a server $how and restart the next tone is heard (${MS} ms to its end)"
done

"$server" stop "$PELORIN_AUDIO_DIR"
play 7.WAV
case $OUT in
"error 7.WAV: "*"audio device cannot be opened"*) ;;
*) fail "a tone with the server stopped: $OUT" ;;
esac
[ "$MS" -lt 2000 ] || fail "the error came ${MS} ms after the request, not at once"
pass "with the server stopped the tone reports ${OUT#error 7.WAV: } (${MS} ms)"

"$server" start "$PELORIN_AUDIO_DIR" || fail "the sound server did not start again"
start_recording "$work/rec.raw"
play 8.WAV
expect_heard 8 "the first tone with the server back ($OUT)"
pass "with the server back the next tone is heard"

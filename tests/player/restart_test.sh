#!/usr/bin/env bash
# The sound server goes away while the player is idle, its device kept from
# the last tone: restarted (cleanly or by a crash), the next tone is heard,
# in the last tone's format or in another; stopped, the next tone reports the
# open's error at once; back again, the next tone is heard. The same scenario
# for every server and platform.
#   PLAYFILES=... PELORIN_TONES=... restart_test.sh      (under with-servers.sh)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/testlib.sh"
: "${PLAYFILES:?}" "${PELORIN_TONES:?}" "${PELORIN_AUDIO_DIR:?}"
server=$here/../support/audio-server.sh
work=$(mktemp -d)
trap 'exec 4>&- 5<&-; rm -rf "$work"' EXIT
"$PELORIN_TONES" make "$work" >/dev/null || fail "cannot make tone files"
cd "$work" || exit 1
# The tone files are 8000 Hz mono; this one is not.
sox 9.WAV -r 44100 -c 2 9-stereo.wav 2>/dev/null || fail "sox cannot make 9-stereo.wav"
start_player


play 1.WAV
[ "${OUT% *}" = "played 1.WAV" ] || fail "the first tone: $OUT"
# How the server ends, how long it stays away, the next tone and its key;
# each tone after the first two has another rate and channel count than the
# one before it, so that the fresh device is set up for the tone's own format.
restarts=(
  "stop 0 5.WAV 5"
  "crash 3 5.WAV 5"
  "stop 0 9-stereo.wav 9"
  "crash 0 5.WAV 5"
)
for r in "${restarts[@]}"; do
  read -r how down file key <<<"$r"
  sleep 0.5
  if [ "$how" = crash ]; then "$server" stop "$PELORIN_AUDIO_DIR" -9; else "$server" stop "$PELORIN_AUDIO_DIR"; fi
  sleep "$down"
  "$server" start "$PELORIN_AUDIO_DIR" || fail "the sound server did not start again"
  start_recording "$work/rec.raw"
  play "$file"
  expect_heard "$key" "$file, the first tone after a server $how and restart ($OUT)"
  # Not after a silent wait on the lost device first.
  [ "$MS" -lt 2000 ] || fail "$file was heard only ${MS} ms after the request"
  pass "after a server $how and restart ${down} s later the next tone, $file, is heard (${MS} ms to its end)"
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

#!/usr/bin/env bash
# The media player and its sound backend, judged by ear: every encoding of a
# table of WAV files made by sox plays as a tone the decoder hears; a repeated
# key is heard three times; each bad file gives its error at once, and the
# tones around it are heard. The same table for every platform: PLAYFILES is
# the driver (for Windows, run under Wine).
#   PLAYFILES=... player_test.sh      (under with-servers.sh)
set -uo pipefail
# Root reads every file: run as root, the table runs without that right, and
# so does all it starts, so that a file no one may read is refused as it is
# for a user (under Wine, tests/windows/with-wine.sh starts the server so).
if [ "$(id -u)" = 0 ] && [ -z "${PELORIN_NO_DAC:-}" ]; then
  exec env PELORIN_NO_DAC=1 "$(dirname "$0")/../support/as-user.sh" "$0" "$@"
fi
. "$(dirname "$0")/../support/testlib.sh"
: "${PLAYFILES:?}"
work=$(mktemp -d)
trap 'stop_pid "${REC_PID:-}" "${WITNESS_PID:-}"; rm -rf "$work"' EXIT
cd "$work" || exit 1

# DTMF 5 (770 + 1336 Hz) for 0.1 s, then 0.07 s of silence, in each encoding.
tone() { # NAME SOX-OUTPUT-OPTIONS...
  local name=$1; shift
  sox -n -r 48000 -c 1 -b 32 -e floating-point "$work/src.wav" synth 0.1 sine 770 sine 1336 remix - gain -3 pad 0 0.07 2>/dev/null
  sox "$work/src.wav" "$@" "$name" 2>/dev/null || fail "sox cannot make $name"
}
encodings=(
  "pcm8.wav -r 8000 -b 8 -e unsigned-integer"
  "pcm16.wav -r 8000 -b 16 -e signed-integer"
  "pcm16-stereo.wav -r 44100 -c 2 -b 16 -e signed-integer"
  "pcm24-96k-stereo.wav -r 96000 -c 2 -b 24 -e signed-integer"
  "pcm32.wav -r 44100 -b 32 -e signed-integer"
  "float32.wav -r 22050 -b 32 -e floating-point"
  "ulaw.wav -r 8000 -e u-law"
  "alaw.wav -r 8000 -e a-law"
  "ima-adpcm.wav -r 8000 -e ima-adpcm"
  "ms-adpcm.wav -r 8000 -e ms-adpcm"
  "gsm.wav -r 8000 -e gsm-full-rate"
  "pcm16-6ch.wav -r 44100 -c 6 -b 16 -e signed-integer"
  "pcm16-192k.wav -r 192000 -b 16 -e signed-integer"
  "extensible.wav -r 48000 -c 3 -b 24 -e signed-integer"
)
names=()
for e in "${encodings[@]}"; do
  read -r name opts <<<"$e"
  # shellcheck disable=SC2086
  tone "$name" $opts
  names+=("$name")
done
# plays_heard KEYS WHAT FILE...: the driver plays the files, its output in
# $out, while the sink is recorded; fails unless KEYS were heard. A play that
# went wrong only on its way (recording.sh, not_the_programs), or whose device
# did not answer within its bound, plays again, twice at most: each play
# stands on its own, and on a busy machine Wine's audio thread splits about
# one tone in ten, and about one open in a hundred has taken Wine over the
# bound, so a table of thirty plays would seldom pass whole. Thirty seconds
# for a play is a hang, even there.
plays_heard() {
  local keys=$1 what=$2 heard try; shift 2
  for try in 1 2 3; do
    start_recording "$work/rec.raw"
    out=$(timeout 30 $PLAYFILES play "$@" 2>&1 | tr -d "\r")
    stop_recording
    heard=$(decoded "$work/rec.raw")
    [ "$heard" = "$keys" ] && return 0
    not_the_programs "$keys" "$heard" || grep -q "does not respond" <<<"$out" || break
    [ $try = 3 ] || note_retry "$try" "$(heard_wrong "$keys" "$heard" "$what, play $try"); the driver said: $(tr '\n' ' ' <<<"$out")"
  done
  fail "$(heard_wrong "$keys" "$heard" "$what"); the driver said: $(tr '\n' ' ' <<<"$out")"
}

for name in "${names[@]}"; do
  plays_heard 5 "$name" "$name"
  case $out in
  "played $name "*) ;;
  *) fail "$name: $out" ;;
  esac
  ms=${out##* }
  [ "$ms" -ge 150 ] || fail "$name: the play returned after $ms ms, before the tone's end"
  pass "$name plays to its end (${ms} ms)"
done

# The same file three times in a row is heard three times.
plays_heard 555 "the same file three times" pcm16.wav pcm16.wav pcm16.wav
pass "a repeated key is heard each time"

# Bad files, each after a tone as a key is: the open's error with the cause,
# at once, and the next file still plays. What is wrong with the file names
# it; a format the device refuses is the device's error: 100 channels are
# more than any route takes (PulseAudio takes 32, PipeWire 64, Wine's wave
# mapper refuses 16). No sample rate serves: PulseAudio and PipeWire refuse
# more than 384 kHz, where Wine's PulseAudio driver aborts the program.
mkdir "$work/dir.wav"
mkfifo "$work/fifo.wav"
: >"$work/empty.wav"
head -c 60 pcm16.wav >"$work/truncated.wav"
head -c 3000 /dev/urandom >"$work/garbage.wav"
printf 'RIFF\x24\0\0\0WAVEfmt garbage that is no format chunk' >"$work/corrupt.wav"
head -c 64 /dev/zero >"$work/unreadable.wav"
chmod 200 "$work/unreadable.wav"
tone ch100.wav -r 8000 -c 100 -b 16 -e signed-integer
bad=(
  'missing.wav|"missing.wav".*does not exist'
  'dir.wav|"dir.wav".*not a regular file'
  'unreadable.wav|"unreadable.wav".*not readable'
  'empty.wav|"empty.wav".*not a sound file'
  'garbage.wav|"garbage.wav".*not a sound file'
  'corrupt.wav|"corrupt.wav".*not a sound file'
  'ch100.wav|audio device cannot be opened'
)
# Windows has no FIFO in its file system (Wine's open fails with an invalid parameter).
[ -z "${WINEPREFIX:-}" ] && bad+=('fifo.wav|"fifo.wav".*not a regular file')
for b in "${bad[@]}"; do
  name=${b%%|*} cause=${b#*|}
  start=$(date +%s%N)
  plays_heard 55 "the tones around $name" pcm16.wav "$name" pcm16.wav
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  grep -q "^error $name: .*$cause" <<<"$out" || fail "$name: $out"
  [ "$(grep -c "^played pcm16.wav" <<<"$out")" = 2 ] || fail "around $name a tone did not play: $out"
  pass "$name: $(sed -n "s/^error $name: //p" <<<"$out") (${ms} ms in all)"
done
# A file cut short plays what it has, or is refused; it never hangs.
out=$(timeout 10 $PLAYFILES play truncated.wav 2>&1) || fail "truncated.wav hung or crashed: $out"
pass "truncated.wav: $out"

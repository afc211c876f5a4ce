#!/usr/bin/env bash
# What the player costs and does between keys. Left idle after a tone it uses
# no CPU and wakes no one, its stream is stopped and the sink is not kept
# running. A sound server that hangs (its processes stopped) holds the player
# up for about 2 s at most while the player is idle, and about 3 s in the
# middle of a tone, where through PulseAudio's plugin it looks like a server
# holding sound ahead of its clock (it takes nothing and says all was played),
# which is given 2 s more: the tone reports that the device does not respond;
# once the server goes on, the next tone is heard.
#   PLAYFILES=... PELORIN_TONES=... idle_test.sh [--idle-only]   (under with-servers.sh)
# --idle-only: the idle part alone (under Wine, whose sound driver may take
# far longer than 2 s to set itself up, a hung server is not judged).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/testlib.sh"
: "${PLAYFILES:?}" "${PELORIN_TONES:?}" "${PELORIN_AUDIO_DIR:?}"
server=$here/../support/audio-server.sh
work=$(mktemp -d)
trap '"$server" thaw "$PELORIN_AUDIO_DIR"; exec 4>&- 5<&-; rm -rf "$work"' EXIT
"$PELORIN_TONES" make "$work" >/dev/null || fail "cannot make tone files"
cd "$work" || exit 1
sox -n -r 8000 -c 1 -b 16 long.wav synth 3 sine 697 sine 1209 remix - gain -3 2>/dev/null || fail "sox cannot make long.wav"
start_player

play 1.WAV
[ "${OUT% *}" = "played 1.WAV" ] || fail "the first tone: $OUT"
sleep 2.5 # the device rests 2 s after its last tone (0.3 s on Windows)
read -r cpu_ms switches < <(cost_over "$PLAYER_PID" 30)
state=$("$server" state "$PELORIN_AUDIO_DIR" | tr '\n' ' ')
[ "$cpu_ms" -le 50 ] || fail "idle for 30 s after a tone the player used ${cpu_ms} ms of CPU"
[ "$switches" -le 60 ] || fail "idle for 30 s after a tone the player woke $switches times"
[[ $state != *"stream running"* ]] || fail "idle after a tone the stream still runs ($state)"
[[ $state != *"sink running"* ]] || fail "idle after a tone the sink is kept running ($state)"
pass "idle for 30 s after a tone: ${cpu_ms} ms of CPU, $switches context switches; $state"

start_recording "$work/rec.raw"
play 2.WAV
expect_heard 2 "the first tone after idle ($OUT)"
pass "the first tone after idle is heard"

[ "${1:-}" = --idle-only ] && exit 0

# When the server hangs, the tone played, and how long the player may be held up (ms).
freezes=(
  "idle 6.WAV 3000"
  "mid-tone long.wav 4000"
)
for f in "${freezes[@]}"; do
  read -r when file bound <<<"$f"
  sleep 0.5
  if [ "$when" = idle ]; then
    "$server" freeze "$PELORIN_AUDIO_DIR"
    play "$file"
  else
    # Held from when the server was hung, not from the request: on a busy
    # machine the freeze may come late.
    rm -f "$work/frozen"
    (sleep 0.5; "$server" freeze "$PELORIN_AUDIO_DIR"; date +%s%N >"$work/frozen") &
    freezer=$!
    play "$file"
    now=$(date +%s%N)
    wait "$freezer"
    [ -s "$work/frozen" ] || fail "the server was not hung mid-tone"
    MS=$(( (now - $(cat "$work/frozen")) / 1000000 ))
  fi
  case $OUT in
  "error $file: "*"does not respond"*) ;;
  *) fail "a tone with the server hung $when: $OUT" ;;
  esac
  [ "$MS" -lt "$bound" ] || fail "with the server hung $when the tone held the player up for ${MS} ms"
  told=${OUT#error $file: } held=$MS
  sleep 1
  "$server" thaw "$PELORIN_AUDIO_DIR"
  # The server has gone on once it answers its clients again. Once, on two
  # busy cores, the first key after PipeWire's pulse server went on was told
  # that the device does not respond: waited for, the server's own answer
  # says whose the pause was.
  until_ok 10 timeout 5 "$server" state "$PELORIN_AUDIO_DIR" || fail "the server did not answer within 10 s after it went on"
  [ "$PELORIN_AUDIO" = pipewire ] || until_ok 10 timeout 5 pactl info ||
    fail "the pulse server did not answer within 10 s after it went on"
  # A server just gone on settles first: on two busy cores PipeWire's pulse
  # server now and then split a tone played half a second after.
  sleep 1.5
  start_recording "$work/rec.raw"
  play 8.WAV
  expect_heard 8 "the first tone after the server went on ($OUT)"
  pass "the server hung $when: \"$told\" after $held ms; once it goes on the next tone is heard"
done

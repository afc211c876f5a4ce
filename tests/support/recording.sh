# Hearing what the private sound server's null sink played: two recordings of
# it and the DTMF decoder's judgement. Sourced by testlib.sh (which gives
# fail, until_ok and stop_pid); run as a command, `recording.sh judge KEYS WHAT FILE`, it is the
# same judgement for the C++ tests (tests/support/recording.cpp).

# start_recording FILE: records what the null sink plays, as raw 16-bit mono
# at 22050 Hz (what multimon-ng reads), with a fixed recorder latency
# (audio-server.sh record). A second recorder of the same sink, FILE.witness,
# tells a recorder's glitch from a tone the sink never got.
start_recording() {
  REC_FILE=$1
  "$(dirname "${BASH_SOURCE[0]}")/audio-server.sh" record "$PELORIN_AUDIO_DIR" >"$REC_FILE" &
  REC_PID=$!
  "$(dirname "${BASH_SOURCE[0]}")/audio-server.sh" record "$PELORIN_AUDIO_DIR" >"$REC_FILE.witness" &
  WITNESS_PID=$!
  sleep 0.4
  # Both under way, which on a busy machine can take longer.
  until_ok 5 test -s "$REC_FILE" -a -s "$REC_FILE.witness" || true
}

# stop_recording: stops the recorders after the last tone's tail has reached them.
stop_recording() {
  sleep 0.4
  stop_pid "$REC_PID" "$WITNESS_PID"
}

# decoded FILE: the keys multimon-ng hears in a recording, as one string.
decoded() {
  multimon-ng -q -a DTMF -t raw "$1" 2>/dev/null | sed -n 's/^DTMF: \(.\)$/\1/p' | tr -d '\n'
}

# decodes_as FILE KEYS: whether the decoder hears exactly KEYS in FILE.
decodes_as() {
  [ "$(decoded "$1")" = "$2" ]
}

# heard_wrong KEYS HEARD WHAT: what to say of a step at which the decoder
# heard HEARD instead of KEYS in REC_FILE, and what the second recording of
# the sink heard.
# A tone split in two, heard as its key twice, is said to be split on its
# way to the sink: the program hands each tone whole to the sound route
# before it starts (its queue holds more than a tone), and the route's own
# threads (Wine's audio thread, the sound server, its ALSA plugin), starved on
# a busy machine, break one now and then. with-servers.sh runs a test that
# failed only so, or only by a recorder that lost what the other heard, again.
heard_wrong() {
  local said="$3: heard '$2', not '$1'" witness
  split_on_the_way "$1" "$2" && said+=" (a tone split on its way to the sink)"
  if [ -s "${REC_FILE:-}.witness" ]; then
    witness=$(decoded "$REC_FILE.witness")
    if [ "$witness" = "$1" ]; then said+="; the second recording of the sink heard all of it: the first recorder lost it"
    else said+="; the second recording of the sink heard '$witness' too"; fi
  fi
  echo "$said"
}

# split_on_the_way KEYS HEARD: whether HEARD is KEYS (or, with KEYS ending in
# "...", their beginning) with a tone heard twice.
split_on_the_way() {
  local keys=${1%...} heard squeezed
  heard=$(tr -s '0-9*#A-D' <<<"$2") squeezed=$(tr -s '0-9*#A-D' <<<"$keys")
  [ ${#2} -gt ${#heard} ] || return 1
  if [ "$keys" = "$1" ]; then [ "$heard" = "$squeezed" ]; else [ -n "$heard" ] && [ "${squeezed#"$heard"}" != "$squeezed" ]; fi
}

# not_the_programs KEYS HEARD: whether the step that heard HEARD for KEYS in
# REC_FILE went wrong on the way, not in the program: a tone split on its way
# to the sink, or a recorder that lost what the second one heard.
not_the_programs() {
  split_on_the_way "$1" "$2" || { [ -s "${REC_FILE:-}.witness" ] && decodes_as "$REC_FILE.witness" "$1"; }
}

# expect_heard KEYS WHAT: stops the recording once the decoder has heard KEYS,
# or 5 s later, and fails unless it heard KEYS. What is judged is what was
# heard, not how soon (the benchmark times it): on a busy machine the first
# key after the server started again once went unheard in the second the
# test gave it.
expect_heard() {
  local heard
  until_ok 5 decodes_as "$REC_FILE" "$1" || true
  stop_recording
  heard=$(decoded "$REC_FILE")
  [ "$heard" = "$1" ] || fail "$(heard_wrong "$1" "$heard" "$2")"
}

if [ "${BASH_SOURCE[0]}" = "$0" ] && [ "${1:-}" = judge ] && [ $# = 4 ]; then
  REC_FILE=$4
  heard=$(decoded "$REC_FILE")
  [ "$heard" = "$2" ] && exit 0
  heard_wrong "$2" "$heard" "$3"
  exit 1
fi

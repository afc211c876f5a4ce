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
  REC_SINCE=${EPOCHREALTIME//[!0-9]/}
  "$(dirname "${BASH_SOURCE[0]}")/audio-server.sh" record "$PELORIN_AUDIO_DIR" >"$REC_FILE" &
  REC_PID=$!
  WITNESS_SINCE=${EPOCHREALTIME//[!0-9]/}
  "$(dirname "${BASH_SOURCE[0]}")/audio-server.sh" record "$PELORIN_AUDIO_DIR" >"$REC_FILE.witness" &
  WITNESS_PID=$!
  sleep 0.4
  # Both under way, which on a busy machine can take longer.
  until_ok 5 recorders_under_way "$REC_FILE" "$REC_PID" "$REC_FILE.witness" "$WITNESS_PID" || true
}

# recorders_under_way [FILE PID]...: whether each FILE has sound or, on the
# ahead sink, whose recorders deliver their first block 2 s later, the server
# has the stream of each recorder PID.
recorders_under_way() {
  local ahead='' streams=''
  if [ "${PELORIN_SINK:-kind}" = ahead ]; then
    ahead=1 streams=$(pactl list source-outputs) || return 1
  fi
  while [ $# -ge 2 ]; do
    if [ -n "$ahead" ]; then
      grep -q "application.process.id = \"$2\"" <<<"$streams" || return 1
    else
      test -s "$1" || return 1
    fi
    shift 2
  done
}

# stop_recording: stops the recorders after the last tone's tail has reached
# them: once each recording holds the time until 0.4 s after the call (what
# the route still has on its way), 8 s at most. A recorder of the ahead sink
# delivers in blocks of 2 s, some seconds late.
stop_recording() {
  sleep 0.4
  local now=${EPOCHREALTIME//[!0-9]/}
  until_ok 8 holds_until "$now" "$REC_FILE" "$REC_SINCE" "$REC_PID" "$REC_FILE.witness" "$WITNESS_SINCE" "$WITNESS_PID" || true
  stop_pid "$REC_PID" "$WITNESS_PID"
}

# holds_until TIME [FILE SINCE PID]...: whether each FILE, recorded by PID
# since SINCE (in µs, as TIME), holds the sound until TIME, or PID has ended.
holds_until() {
  local time=$1
  shift
  while [ $# -ge 3 ]; do
    ended "$3" || [ "$(stat -c %s "$1")" -ge $(((time - $2) * 44100 / 1000000)) ] || return 1
    shift 3
  done
}

# record_sink SINK FILE: two recorders of the named sink, as start_recording
# has of nullsink (FILE and FILE.witness, what they say in FILE.log), beside
# any others under way, so that a test whose outputs change hears each.
# stop_sink_recordings [GONE...]: stops them all as stop_recording does, but
# those of the sinks GONE at once: a removed sink sends them nothing more.
record_sink() {
  local file under_way=()
  for file in "$2" "$2.witness"; do
    SINK_RECS+=("$1" "$file" "${EPOCHREALTIME//[!0-9]/}")
    # Without the player's pipes (start_player), so that it still sees their end.
    "$(dirname "${BASH_SOURCE[0]}")/audio-server.sh" record "$PELORIN_AUDIO_DIR" "$1" >"$file" 2>>"$2.log" 4>&- 5<&- &
    SINK_RECS+=($!)
    under_way+=("$file" $!)
  done
  sleep 0.4
  until_ok 5 recorders_under_way "${under_way[@]}" || true
}
stop_sink_recordings() {
  [ -n "${SINK_RECS[*]-}" ] || return 0
  sleep 0.4
  local now=${EPOCHREALTIME//[!0-9]/} i pids=() playing=()
  for ((i = 0; i < ${#SINK_RECS[@]}; i += 4)); do
    pids+=("${SINK_RECS[i + 3]}")
    [[ " $* " == *" ${SINK_RECS[i]} "* ]] || playing+=("${SINK_RECS[@]:i+1:3}")
  done
  until_ok 8 holds_until "$now" "${playing[@]}" || true
  stop_pid "${pids[@]}"
  SINK_RECS=()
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

# until_heard KEYS: waits until the decoder hears KEYS in REC_FILE, or has
# heard no new key for 8 s (60 s in all at most). On the ahead sink each tone
# ends only once the sink has let go of the 2 s it holds, and its recorder
# delivers in blocks of 2 s, so a dial is heard over many seconds.
until_heard() {
  local heard last='' start=${EPOCHREALTIME//[!0-9]/} since now
  since=$start
  while heard=$(decoded "$REC_FILE"); [ "$heard" != "$1" ]; do
    now=${EPOCHREALTIME//[!0-9]/}
    if [ "$heard" != "$last" ]; then
      last=$heard since=$now
    fi
    [ $((now - since)) -lt 8000000 ] && [ $((now - start)) -lt 60000000 ] || return 1
    sleep 0.3
  done
}

# expect_heard KEYS WHAT: stops the recording once the decoder has heard KEYS,
# or no new key for a while (until_heard), and fails unless it heard KEYS.
# What is judged is what was heard, not how soon (the benchmark times it): on
# a busy machine the first key after the server started again once went
# unheard in the second the test gave it.
expect_heard() {
  local heard
  until_heard "$1" || true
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

#!/usr/bin/env bash
# Outputs that change under the keypad's player, its device kept from tone
# to tone as the window keeps it: the default output switched to another
# sink, the output in use removed, a new output added and made the default;
# each in the middle of a tone, just after one, and once the device has
# rested. The next key is heard once, on the new output
# and not on the old, and no play reports an error (no error box); what was
# left of the tone may be heard on either output or on none, but never again.
# aplay goes through the same steps beside each case, as the reference: its
# outcome is printed, not judged.
#   PLAYFILES=... PELORIN_TONES=... outputs_test.sh      (under with-servers.sh)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/testlib.sh"
: "${PLAYFILES:?}" "${PELORIN_TONES:?}" "${PELORIN_AUDIO_DIR:?}"
server=$here/../support/audio-server.sh
work=$(mktemp -d)
PLAYER_PID= AP_PID=
trap 'exec 4>&- 5<&-; stop_pid "$PLAYER_PID" "$AP_PID"; stop_sink_recordings; rm -rf "$work"' EXIT
"$PELORIN_TONES" make "$work" >/dev/null || fail "cannot make tone files"
cd "$work" || exit 1
# The tone: 0.2 s of key 1, then 1.3 s of key 3. Its opening ends well
# before the change in its middle, so heard again it tells a replay from the
# rest of the tone carried on to the new output.
sox -n -r 8000 -c 1 -b 16 opening.wav synth 0.2 sine 697 sine 1209 remix - gain -3 pad 0 0.04 2>/dev/null &&
  sox -n -r 8000 -c 1 -b 16 rest.wav synth 1.3 sine 697 sine 1477 remix - gain -3 2>/dev/null &&
  sox opening.wav rest.wav held.wav 2>/dev/null || fail "sox cannot make held.wav"
# 9 opens the device first, as the keys before it did; then the tone, the
# change, and 5.
first=9.WAV tone=held.wav key=5.WAV

sink() { "$server" sink "$PELORIN_AUDIO_DIR" "$@" || fail "sink $*"; }
# How each case starts: nullsink the default; headset there unless it is the new output.
setup() {
  sink default nullsink
  [ "$1" = added ] || sink add headset
}
# The change, from nullsink to headset.
change() {
  case $1 in
  switched) sink default headset ;;
  removed) sink remove nullsink ;;
  added) sink add headset && sink default headset ;;
  esac
}
# Back to how every case starts.
restore() {
  [ "$1" = removed ] && sink add nullsink
  sink default nullsink
  sink remove headset
}

# The two players, each in four steps: begin the tone, see it end, play the
# key, end; the keypad's in a player of its own for each case. SAID gathers
# what went wrong by the player's own account.
keypad_begin() {
  mkfifo to from
  $PLAYFILES lines <to >from &
  PLAYER_PID=$!
  exec 4>to 5<from
  play "$first"
  [[ $OUT == "played "* ]] || SAID+="$OUT; "
  echo "$tone" >&4
}
keypad_end() {
  read -r -t 20 OUT <&5 || OUT="$tone: no answer within 20 s"
  [[ ${OUT%$'\r'} == "played "* ]] || SAID+="${OUT%$'\r'}; "
}
keypad_key() {
  play "$key"
  [[ $OUT == "played "* ]] || SAID+="$OUT; "
  KEY_MS=$MS
}
keypad_stop() {
  exec 4>&- 5<&-
  until_ok 5 ended "$PLAYER_PID" || SAID+="the player did not end; "
  stop_pid "$PLAYER_PID"
  PLAYER_PID=
  rm -f to from
}
# aplay opens the device for each run; mid-tone the tone and the key are one
# run across the change.
aplay_run() {
  aplay -q "$@" 2>>aplay.err &
  AP_PID=$!
}
aplay_wait() {
  wait_exit "$AP_PID" 20
  [ "$EXIT_CODE" = 0 ] || SAID+="aplay $EXIT_CODE: $(head -n 1 aplay.err); "
  AP_PID=
}
aplay_begin() {
  : >aplay.err
  aplay_run "$first" && aplay_wait
  if [ "$moment" = mid-tone ]; then aplay_run "$tone" "$key"; else aplay_run "$tone"; fi
}
aplay_end() { [ "$moment" = mid-tone ] || aplay_wait; }
aplay_key() {
  [ "$moment" = mid-tone ] || aplay_run "$key"
  aplay_wait
}
aplay_stop() { :; }

# judge OLD NEW: what is wrong with hearing OLD on nullsink and NEW on
# headset, or nothing. In order across the change: 9, the tone, and the key
# on the new output only. Mid-tone the tone goes on on either output, both
# (split where the change came) or none, as the server moves what it holds;
# after it, the tone is over before the change.
judge() {
  local heard=$1$2 wrong=
  [[ $heard == *5*5* ]] && wrong+="the key twice, "
  [[ $1 == *5* ]] && wrong+="the key on the old output, "
  [[ $heard != *5* ]] && wrong+="the key unheard, "
  [[ $heard == *1*1* || $heard == *9*9* || ($moment != mid-tone && $2 == *[139]*) ]] && wrong+="the tone again, "
  [[ -z $wrong && $2 == *5 && ($heard == 9135 || $heard == 915 || ($1 == 913 && $2 == 35)) ]] ||
    echo "${wrong}heard '$1' on the old output, '$2' on the new"
}

# run_case PLAYER CHANGE MOMENT: the case with PLAYER (keypad or aplay); sets
# RESULT to "ok" or what went wrong. A failure ends in what with-servers.sh
# retries when the route, not the player, lost or split a tone.
run_case() {
  local who=$1 what=$2 rec=$work/$1-$2-$3 old new wrong
  moment=$3 SAID= KEY_MS=
  setup "$what"
  record_sink nullsink "$rec.old"
  [ "$what" = added ] || record_sink headset "$rec.new"
  "${who}_begin"
  # How long after the tone's start (mid-tone) or end the change comes; the
  # device rests 2 s after its last tone. Mid-tone it is timed from what the
  # old output has played, not from the request: a tone that starts late
  # would otherwise have its opening cut, heard on both outputs as a replay.
  opening_heard() { [[ $(decoded "$rec.old") == *9*1* ]]; }
  case $moment in
  mid-tone) until_ok 10 opening_heard || true; sleep 0.3 ;;
  after) "${who}_end"; sleep 0.2 ;;
  rest) "${who}_end"; sleep 3 ;;
  esac
  change "$what"
  [ "$what" = added ] && record_sink headset "$rec.new"
  [ "$moment" = mid-tone ] && "${who}_end"
  "${who}_key"
  "${who}_stop"
  key_heard() { [[ $(decoded "$rec.old")$(decoded "$rec.new") == *5* ]]; }
  until_ok 5 key_heard || true
  if [ "$what" = removed ]; then stop_sink_recordings nullsink; else stop_sink_recordings; fi
  restore "$what"
  old=$(decoded "$rec.old") new=$(decoded "$rec.new")
  wrong=$(judge "$old" "$new")
  if [ -z "$SAID$wrong" ]; then
    RESULT="ok: $old / $new${KEY_MS:+, key $KEY_MS ms}"
  elif [ -n "$SAID" ]; then
    RESULT="${SAID%; }${wrong:+; $wrong}"
  elif [ -z "$(judge "$(decoded "$rec.old.witness")" "$(decoded "$rec.new.witness")")" ]; then
    RESULT="$wrong; the second recordings of the sinks heard it right: the first recorder lost it"
  elif [ -z "$(judge "$(tr -s '0-9*#A-D' <<<"$old")" "$(tr -s '0-9*#A-D' <<<"$new")")" ]; then
    RESULT="$wrong (a tone split on its way to the sink)"
  else
    RESULT=$wrong
  fi
}

changes=(switched removed added)
moments=(mid-tone after rest)
# On a sink that holds 2 s ahead every tone ends only once it lets go of it:
# the whole table would take four minutes there, so it hears the changes
# just after a tone, when what the old output holds is still to be played.
[ "${PELORIN_SINK:-kind}" = ahead ] && moments=(after)
rows=() failures=()
for what in "${changes[@]}"; do
  for moment in "${moments[@]}"; do
    run_case keypad "$what" "$moment"
    keypad=$RESULT
    run_case aplay "$what" "$moment"
    aplay=$RESULT
    echo "$what $moment: keypad: $keypad; aplay: $aplay"
    rows+=("$what $moment|$keypad|$aplay")
    [[ $keypad == ok* ]] || failures+=("$what $moment: $keypad")
  done
done

echo
printf '%-18s | %-40s | %s\n' case keypad aplay
for row in "${rows[@]}"; do
  IFS='|' read -r c k a <<<"$row"
  printf '%-18s | %-40s | %s\n' "$c" "$k" "$a"
done
echo
for f in "${failures[@]}"; do echo "FAIL: $f" >&2; done
[ ${#failures[@]} = 0 ] || exit 1
pass "the key after each change is heard once, on the new output, with no error"

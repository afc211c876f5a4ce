# Waiting for something and stopping what a script started, for every script
# of the tests and the benchmark; sourced. Safe under set -e.

# until_ok [--while PID] SECONDS COMMAND...: runs COMMAND, its output
# discarded, every 0.1 s until it succeeds, and a last time once SECONDS have
# passed; fails then, or as soon as PID (the process that was to make COMMAND
# succeed) has ended. COMMAND may be a function: what it sets is kept.
until_ok() {
  local pid= end
  if [ "$1" = --while ]; then pid=$2; shift 2; fi
  end=$((${EPOCHREALTIME//[!0-9]/} + $1 * 1000000))
  shift
  while ! "$@" >/dev/null 2>&1; do
    if [ -n "$pid" ] && ended "$pid"; then return 1; fi
    if [ "${EPOCHREALTIME//[!0-9]/}" -ge "$end" ]; then
      "$@" >/dev/null 2>&1
      return
    fi
    sleep 0.1
  done
}

# ended PID: PID has ended. An ended process whose parent has not yet
# collected it counts: an orphan's new parent here may take seconds to.
ended() {
  local stat
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 0
  stat=${stat##*) }
  [ "${stat%% *}" = Z ]
}

# stop_pid [-SIGNAL] PID...: sends each PID SIGNAL (TERM), gives them 5 s to
# end, kills what is left and collects those that are this shell's children.
# An empty PID is passed over.
stop_pid() {
  local signal=TERM pid
  if [[ ${1:-} == -* ]]; then signal=${1#-}; shift; fi
  for pid in "$@"; do
    [ -z "$pid" ] || kill "-$signal" "$pid" 2>/dev/null || true
  done
  for pid in "$@"; do
    [ -n "$pid" ] || continue
    until_ok 5 ended "$pid" || kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}

# stop_pidfile FILE [SIGNAL]: stop_pid of the process whose PID FILE holds,
# if FILE is there; FILE goes.
stop_pidfile() {
  [ -f "$1" ] || return 0
  local pid
  pid=$(cat "$1")
  rm -f "$1"
  stop_pid "-${2:-TERM}" "$pid"
}

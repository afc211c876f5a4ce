# What both benchmark scripts (measure.sh, measure-windows.sh) use; sourced.
# Expects BUILD (the Linux build) and, for startup, tones (a tone folder).

median() { sort -n | awk '{a[NR]=$1} END {if (NR) print (NR % 2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2); else print "n/a"}'; }
now_ns() { date +%s%N; }
m() { printf '%s\n' "$@" | median; }
mb() { awk "BEGIN {printf \"%.1f\", $(m "$@")/1024}"; }

# startup TITLE PROGRAM [ARGS] -> "MS KB": from process start to a window titled
# TITLE being mapped, and the process's peak memory after SETTLE_S seconds.
# STARTUP_WAIT_S: how long to wait for the window (default 10).
startup() {
  local title=$1 t0 mapped pid rss
  shift
  coproc WAIT { "$BUILD/bench/waitmap" "$title" "${STARTUP_WAIT_S:-10}"; }
  read -r _ <&"${WAIT[0]}"
  t0=$(now_ns)
  (cd "$tones" && exec "$@") >/dev/null 2>&1 & pid=$!
  read -r mapped <&"${WAIT[0]}" || mapped=$t0
  wait "$WAIT_PID" 2>/dev/null || true
  sleep "${SETTLE_S:-0.5}"
  rss=$(awk '/^VmHWM/ {print $2}' /proc/$pid/status 2>/dev/null || echo 0)
  kill "$pid"; wait "$pid" 2>/dev/null || true
  echo "$(( (mapped - t0) / 1000000 )) $rss"
}

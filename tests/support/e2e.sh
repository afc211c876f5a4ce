# Shell helpers for tests that drive the real program under Xvfb; sourced.
# Expects PELORIN (the executable), PELORIN_TONES (the tone maker) and DISPLAY.

fail() { echo "FAIL: $*" >&2; exit 1; }
pass() { echo "PASS: $*"; }

# start_pelorin DIR [ENV=VALUE...]: starts the program in DIR; sets APP_PID, APP_ERR.
start_pelorin() {
  local dir=$1; shift
  APP_ERR=$(mktemp)
  (cd "$dir" && exec env "$@" "$PELORIN" 2>"$APP_ERR") &
  APP_PID=$!
}

# window_of TITLE [SECONDS]: prints the id of the visible window titled exactly TITLE.
window_of() {
  timeout "${2:-10}" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}

# wait_exit PID [SECONDS]: waits for PID (a child of this shell) to end and
# sets EXIT_CODE, or kills it and sets EXIT_CODE=hung.
wait_exit() {
  local pid=$1 limit=${2:-10} i
  for ((i = 0; i < limit * 10; i++)); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"; EXIT_CODE=$?; return
    fi
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; EXIT_CODE=hung
}

# click_at WINDOW X Y: a left click at client position X,Y.
click_at() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

#!/usr/bin/env bash
# Every command the README gives, in its quickest form, runs to its end: each
# must end with exit code 0 within a generous bound and leave its output where
# the README says. No figure is judged here. Runs after scripts/test.sh has
# built both platforms; prints, per command, how long it took and its last line.
#   tests/readme/commands_test.sh
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
# What one of its commands tries again is said under this name (retries.sh).
export PELORIN_TEST=readme-commands
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# ends NAME SECONDS COMMAND...: runs COMMAND from the top of the checkout.
ends() {
  local name=$1 limit=$2 t0 status last
  shift 2
  t0=$(date +%s)
  (cd "$top" && timeout -k 10 "$limit" "$@") >"$work/out" 2>&1 </dev/null
  status=$?
  last=$(grep -v '^[[:space:]]*$' "$work/out" | tail -n 1)
  if [ "$status" = 124 ] || [ "$status" = 137 ]; then
    echo "FAIL: $name did not end within $limit s; its output ended with: $last"
    failed=1
  elif [ "$status" != 0 ]; then
    echo "FAIL: $name ended with $status; its output:"; tail -n 20 "$work/out"
    failed=1
  else
    echo "PASS: $name ended in $(($(date +%s) - t0)) s; its last line: $last"
  fi
  return "$status"
}
# has WHAT PATH: the command's output is where the README says.
has() { [ -e "$2" ] || { echo "FAIL: $1: no $2"; failed=1; }; }

# closed_by_its_close_box TITLE COMMAND...: starts COMMAND on a private X
# server and sound server, waits for its window and closes it as a window
# manager's close box does; COMMAND must then end by itself.
closed_by_its_close_box() {
  local title=$1
  shift
  "$top/tests/support/with-servers.sh" --display -- bash -c '
    . "$top/tests/support/testlib.sh"
    title=$1; shift
    "$@" & pid=$!
    # The command may set up and build before its window shows.
    until_ok --while $pid 300 titled "^$title\$" || { ended $pid && { wait $pid; exit; }; echo "no window $title"; stop_pid $pid; exit 1; }
    sleep 1
    "$WM_CLOSE" "$wid"
    wait $pid' _ "$title" "$@"
}
export -f closed_by_its_close_box
export top WM_CLOSE=$top/build/tests/support/wm-close

ends "scripts/bench.sh --quick" 900 scripts/bench.sh --quick &&
  { grep -q '^| Added gap' "$work/out" && grep -q '^| Start-up' "$work/out"; } ||
  { echo "FAIL: scripts/bench.sh --quick printed no table"; failed=1; }
ends "scripts/screenshot.sh" 300 scripts/screenshot.sh "$work/shot.png" && has screenshot.sh "$work/shot.png"
ends "the build-with-tests line" 900 bash -c './scripts/setup.sh --test && cmake -S . -B build -DBUILD_TESTING=ON &&
  cmake --build build -j && ctest --test-dir build --output-on-failure -R "^dial$"'
ends "cmake --install" 300 cmake --install build --prefix "$work/prefix" && has "cmake --install" "$work/prefix/bin/pelorin"
ends "cpack -G DEB" 300 bash -c 'cd build && cpack -G DEB' && has cpack "$(ls "$top"/build/pelorin_*.deb | head -n 1)"
ends "scripts/windows.sh" 900 scripts/windows.sh && has windows.sh "$(ls "$top"/build-windows/pelorin-*-win32.zip | head -n 1)"
ends "scripts/windows.sh --run, closed by its close box" 900 bash -c 'closed_by_its_close_box Pelorin scripts/windows.sh --run'
# After every command that needs the tests' build: it builds build/ without
# tests, as the README says. The two after it use what it made.
ends "scripts/run.sh, closed by its close box" 900 bash -c 'closed_by_its_close_box Pelorin scripts/run.sh'
ends "the keypad started again in build/tones, closed by its close box" 300 \
  bash -c 'closed_by_its_close_box Pelorin bash -c "cd build/tones && ../app/pelorin"'
ends "pelorin-tones check" 60 build/tool/pelorin-tones check build/tones
exit $failed

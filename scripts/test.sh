#!/usr/bin/env bash
# Sets up, builds and runs every test: the rules on the scripted toolkit and
# sound device, the whole program against a private audio server (and X
# server, for the real window), then every layer but Qt's half, with the
# rules and the player's tests on PulseAudio, again under AddressSanitizer
# and UndefinedBehaviorSanitizer, then the
# Windows program, cross-built, under Wine (scripts/windows.sh --test), then
# every command the README gives, in its quickest form, to its end
# (tests/readme/commands_test.sh). On CI (or with PELORIN_TEST_PACKAGE=1) it
# also builds the Debian package, installs it with apt-get and runs the
# installed program once end to end. It ends by listing every test, or play
# of a test, that was tried again, with the reason (tests/support/retries.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" --test
jobs=$(nproc)
as_root=()
[ "$(id -u)" = 0 ] || as_root=(sudo)

cmake -S "$top" -B "$top/build" -DBUILD_TESTING=ON -DPELORIN_WERROR=ON >/dev/null
cmake --build "$top/build" -j"$jobs"
export PELORIN_RETRIES=$top/build/retries.txt
: >"$PELORIN_RETRIES"

if [ -n "${CI:-}" ] || [ "${PELORIN_TEST_PACKAGE:-}" = 1 ]; then
  (cd "$top/build" && cpack -G DEB >/dev/null)
  # Waits for another apt (an unattended upgrade) rather than failing.
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq -o DPkg::Lock::Timeout=300 "$top"/build/pelorin_*.deb
  PELORIN_TEST=installed "$top/tests/support/with-servers.sh" --display -- \
    env PELORIN_LAYOUT="$top/build/tests/support/layout-rects" "$top/tests/e2e/installed_test.sh"
fi

# Every stage runs, whatever an earlier one found; the exit status says
# whether all passed. What was tried again, and why, is listed at the end.
status=0
# One at a time: the recordings judge timing, which a loaded machine blurs.
ctest --test-dir "$top/build" --output-on-failure || status=1

cmake -S "$top" -B "$top/build-sanitize" -DBUILD_TESTING=ON -DPELORIN_SANITIZE=ON -DPELORIN_WIDGETS=OFF >/dev/null
cmake --build "$top/build-sanitize" -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$top/build-sanitize" --output-on-failure || status=1

"$top/scripts/windows.sh" --test || status=1
"$top/tests/readme/commands_test.sh" || status=1
retries=$(wc -l <"$PELORIN_RETRIES")
if [ "$retries" = 0 ]; then
  echo "test: no test needed a second attempt"
else
  echo "test: $retries $([ "$retries" = 1 ] && echo retry || echo retries):"
  sed 's/^/  /' "$PELORIN_RETRIES"
fi
exit $status

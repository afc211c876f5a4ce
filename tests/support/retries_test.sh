#!/usr/bin/env bash
# with-servers.sh tries a test again only when it failed by a tone split on
# its way to the sink or a recorder's loss, twice at most, and says each
# retry in the run's list (retries.sh): a test that passes on a later
# attempt passes and leaves a line for each retry; any other failure counts
# at once and leaves none.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/testlib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PELORIN_RETRIES=$work/retries PELORIN_TEST=fixture

# A test that fails with FAIL: MESSAGE on its first N attempts.
cat >"$work/fixture" <<'FIXTURE'
#!/usr/bin/env bash
count=$1 n=0; shift
[ -f "$count" ] && n=$(cat "$count")
echo $((n + 1)) >"$count"
[ "$n" -ge "$1" ] && exit 0
echo "FAIL: $2" >&2
exit 1
FIXTURE
chmod +x "$work/fixture"

split='5 heard as 55: a tone split on its way to the sink'
rows=(
  # failures before a pass | message | with-servers' status | retries listed
  "1|$split|0|1"
  "3|$split|1|2"
  "1|the error box did not come|1|0"
)
for row in "${rows[@]}"; do
  IFS='|' read -r fails message want retries <<<"$row"
  rm -f "$work/count" "$PELORIN_RETRIES"
  "$here/with-servers.sh" -- "$work/fixture" "$work/count" "$fails" "$message" >/dev/null 2>"$work/err"
  status=$?
  listed=0
  [ -f "$PELORIN_RETRIES" ] && listed=$(wc -l <"$PELORIN_RETRIES")
  what="failing $fails time(s) by '$message'"
  [ "$status" = "$want" ] || fail "$what: with-servers ended with $status, not $want"
  [ "$listed" = "$retries" ] || fail "$what: $listed retries listed, not $retries: $(cat "$PELORIN_RETRIES" 2>/dev/null)"
  if [ "$retries" -gt 0 ]; then
    grep -qx "fixture: attempt 1 failed: FAIL: $message; tried again" "$PELORIN_RETRIES" ||
      fail "$what: the list does not say the test, the attempt and the reason: $(cat "$PELORIN_RETRIES")"
    grep -q "^NOTE: fixture: attempt 1 failed" "$work/err" || fail "$what: the retry is not said on standard error"
  fi
  pass "$what: ended with $status, $listed retries listed"
done

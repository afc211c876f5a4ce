# Says a retry aloud, sourced by whatever tries a test or a play again: one
# line with the test, the attempt and the reason, on standard error and in
# the run's list of retries (PELORIN_RETRIES), which scripts/test.sh prints
# at its end. A test passed only on a later attempt is never passed unseen.
#   note_retry ATTEMPT REASON...
note_retry() {
  local attempt=$1; shift
  local line="${PELORIN_TEST:-$(basename "$0")}: attempt $attempt failed: $*; tried again"
  echo "NOTE: $line" >&2
  [ -z "${PELORIN_RETRIES:-}" ] || echo "$line" >>"$PELORIN_RETRIES"
}

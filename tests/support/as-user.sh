#!/usr/bin/env bash
# Runs a command without root's right to read and search every file, so that
# a file no one may read is refused as it is for a user; for a user it runs
# as it is.
#   as-user.sh COMMAND [ARGS...]
if [ "$(id -u)" = 0 ]; then
  drop=-dac_override,-dac_read_search
  exec setpriv --inh-caps="$drop" --bounding-set="$drop" "$@"
fi
exec "$@"

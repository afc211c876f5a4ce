#!/usr/bin/env bash
# The window code, the dialling and the player are toolkit-free: outside the
# toolkit's and the sound backend's own folders no source names Qt, Win32,
# ALSA or libsndfile in an include.   check-includes.sh SOURCE_DIR
set -uo pipefail
top=${1:?SOURCE_DIR}
cd "$top" || exit 1
found=$(grep -RnE '#include *<(Q[A-Za-z]|Qt[A-Za-z]*/|windows\.h|mmsystem\.h|mmreg\.h|msacm\.h|commctrl\.h|alsa/|sndfile)' \
  app dialing tones ui --include='*.h' --include='*.cpp' |
  grep -vE '^(ui/qt/|ui/win32/|tones/alsa/|tones/winmm/|[a-z]+/tests/)')
if [ -n "$found" ]; then
  echo "FAIL: a toolkit or platform header outside its own folder:" >&2
  echo "$found" >&2
  exit 1
fi
echo "PASS: app/, dialing/, tones/ and ui/ name no toolkit outside their platform folders"

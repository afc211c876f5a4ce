#!/usr/bin/env bash
# The Windows download: the zip holds the program, the sixteen tones named as
# the key table says, README.txt and LICENSE.txt with Windows line ends; the
# installer is a Windows program carrying the version. Then the download that
# runs here (the same, or where this machine runs no 32-bit code, its 64-bit
# twin) is used as a person would: the zip unpacked and the program started in
# its folder plays a key; the installer run silently, the program started as
# its shortcut starts it plays a key, and the silent uninstall leaves nothing.
#   package_test.sh ZIP SETUP RUN_ZIP RUN_SETUP   (under with-wine.sh)
set -uo pipefail
. "$(dirname "$0")/../support/e2e.sh"
zip=${1:?} setup=${2:?} run_zip=${3:?} run_setup=${4:?}
work=$(mktemp -d)
trap 'kill "${APP_PID:-}" 2>/dev/null; rm -rf "$work"' EXIT

expected="#.WAV 0.WAV 1.WAV 2.WAV 3.WAV 4.WAV 5.WAV 6.WAV 7.WAV 8.WAV 9.WAV A.WAV Ast.WAV B.WAV C.WAV D.WAV LICENSE.txt README.txt pelorin.exe"
names=$(unzip -Z1 "$zip" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
[ "$names" = "$(tr ' ' '\n' <<<"$expected" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')" ] || fail "the zip holds: $names"
unzip -q "$zip" -d "$work/unpacked"
for f in README.txt LICENSE.txt; do
  [ "$(grep -c $'\r$' "$work/unpacked/$f")" = "$(wc -l <"$work/unpacked/$f")" ] || fail "$f has lines without CRLF"
done
file "$work/unpacked/pelorin.exe" | grep -q 'PE32 executable (GUI) Intel 80386' || fail "the zip's pelorin.exe is no 32-bit GUI program"
file "$work/unpacked/5.WAV" | grep -q 'WAVE audio' || fail "5.WAV is no WAV file"
pass "the zip holds the program, its sixteen tones, README.txt and LICENSE.txt (CRLF)"
file "$setup" | grep -q 'PE32 executable' || fail "the installer is no Windows program"
version=$(sed -n 's/^project(pelorin VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
strings -el "$setup" | grep -qx "$version" ||
  fail "the installer does not carry the version"
pass "the installer is a Windows program that carries the version"

: "${WINEPREFIX:?}"
# plays_a_key WHAT EXE FOLDER: EXE started in FOLDER under Wine shows its window,
# a click on key 5 is heard, and Alt+E ends it.
plays_a_key() {
  local what=$1 exe=$2 folder=$3 wid
  printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$(dirname "$0")/wine-run.sh" "$exe" >"$work/program"
  chmod +x "$work/program"
  PELORIN=$work/program start_pelorin "$folder"
  wid=$(window_of Pelorin) || fail "$what shows no window"
  start_recording "$work/key.raw"
  click_at "$wid" ${key_at[5]}
  sleep 0.6
  expect_heard 5 "$what"
  xdotool windowfocus --sync "$wid" key alt+e
  wait_exit "$APP_PID" 10
}
[ "$run_zip" = "$zip" ] || echo "NOTE: this machine runs no 32-bit code: what follows uses $(basename "$run_zip") and $(basename "$run_setup")"
unzip -q "$run_zip" -d "$work/run"
plays_a_key "the unpacked program" "$work/run/pelorin.exe" "$work/run"
pass "unpacked anywhere and started in its folder, it plays at once"

"$(dirname "$0")/wine-run.sh" "$run_setup" /S || fail "the silent install failed"
program_files=$(find "$WINEPREFIX/drive_c" -maxdepth 1 -name 'Program Files*' | head -n 1)
dir=$(find "$WINEPREFIX/drive_c" -maxdepth 2 -type d -name Pelorin | head -n 1)
[ -n "$dir" ] && [ -f "$dir/pelorin.exe" ] && [ -f "$dir/tones/5.WAV" ] || fail "nothing installed in $program_files"
find "$WINEPREFIX/drive_c" -name 'Pelorin.lnk' | grep -q . || fail "no Start-menu shortcut"
"$(dirname "$0")/wine-run.sh" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pelorin' 2>/dev/null |
  grep -q DisplayVersion || fail "no entry in the list of installed programs"
plays_a_key "the installed program" "$dir/pelorin.exe" "$dir/tones"
"$(dirname "$0")/wine-run.sh" "$dir/uninstall.exe" /S
sleep 3 # the uninstaller runs a copy of itself that removes the folder
[ ! -e "$dir" ] || fail "the uninstall left $(find "$dir" | tr '\n' ' ')"
"$(dirname "$0")/wine-run.sh" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pelorin' >/dev/null 2>&1 &&
  fail "the uninstall left the entry"
pass "installed silently, started from its tones folder it plays; the silent uninstall leaves nothing"

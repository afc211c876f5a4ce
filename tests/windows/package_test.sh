#!/usr/bin/env bash
# The Windows download: the zip unpacks into one folder named as the zip,
# holding the program, the sixteen tones named as the key table says,
# README.txt and LICENSE.txt with Windows line ends; the program's manifest
# asks to run as its user (asInvoker); the installer is a DPI-aware Windows
# program carrying the version. Then the download that runs here (the same, or
# where this machine runs no 32-bit code, its 64-bit twin) is used as a person
# would: the zip unpacked and the program started in its folder plays a key;
# the installer run silently into Program Files, the program started as its
# shortcut starts it plays a key, and the silent uninstall leaves nothing;
# installed into a folder of the user's choice and run again without /D, the
# installer updates that folder, and its uninstall too leaves nothing.
#   package_test.sh ZIP SETUP RUN_ZIP RUN_SETUP   (under with-wine.sh)
set -uo pipefail
. "$(dirname "$0")/../support/testlib.sh"
zip=${1:?} setup=${2:?} run_zip=${3:?} run_setup=${4:?}
work=$(mktemp -d)
trap 'stop_pid "${APP_PID:-}"; rm -rf "$work"' EXIT

folder=$(basename "$zip" .zip)
expected="#.WAV 0.WAV 1.WAV 2.WAV 3.WAV 4.WAV 5.WAV 6.WAV 7.WAV 8.WAV 9.WAV A.WAV Ast.WAV B.WAV C.WAV D.WAV LICENSE.txt README.txt pelorin.exe"
entries=$(unzip -Z1 "$zip")
outside=$(grep -v "^$folder/" <<<"$entries")
[ -z "$outside" ] || fail "the zip holds entries outside $folder/: $(tr '\n' ' ' <<<"$outside")"
names=$(sed -n "s|^$folder/\(.\)|\1|p" <<<"$entries" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
[ "$names" = "$(tr ' ' '\n' <<<"$expected" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')" ] || fail "$folder/ in the zip holds: $names"
unzip -q "$zip" -d "$work/unpacked"
unpacked=$work/unpacked/$folder
for f in README.txt LICENSE.txt; do
  [ "$(grep -c $'\r$' "$unpacked/$f")" = "$(wc -l <"$unpacked/$f")" ] || fail "$f has lines without CRLF"
done
file "$unpacked/pelorin.exe" | grep -q 'PE32 executable (GUI) Intel 80386' || fail "the zip's pelorin.exe is no 32-bit GUI program"
file "$unpacked/5.WAV" | grep -q 'WAVE audio' || fail "5.WAV is no WAV file"
pass "the zip unpacks into $folder/, holding the program, its sixteen tones, README.txt and LICENSE.txt (CRLF)"

# The manifests are stored as plain text in the programs' resources.
as_invoker() { # EXE: its manifest's trustInfo asks for the invoker's rights, no UI access
  tr '\r\n' '  ' <"$1" | grep -a -o '<trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">.*</trustInfo>' |
    grep -a -q '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>'
}
as_invoker "$unpacked/pelorin.exe" || fail "the zip's pelorin.exe declares no asInvoker execution level"
file "$setup" | grep -q 'PE32 executable' || fail "the installer is no Windows program"
version=${folder#pelorin-} version=${version%-win32} # as the download names itself
strings -el "$setup" | grep -qx "$version" ||
  fail "the installer does not carry the version"
for s in "$setup" "$run_setup"; do
  grep -a -q '<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true</dpiAware>' "$s" ||
    fail "$(basename "$s") is not DPI aware"
done
pass "the program runs as its user (asInvoker); the installer is a DPI-aware Windows program that carries the version"

: "${WINEPREFIX:?}"
wine_run() { "$(dirname "$0")/wine-run.sh" "$@"; }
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
  [ "$EXIT_CODE" = 0 ] || fail "$what ended with $EXIT_CODE after Alt+E"
}
[ "$run_zip" = "$zip" ] || echo "NOTE: this machine runs no 32-bit code: what follows uses $(basename "$run_zip") and $(basename "$run_setup")"
unzip -q "$run_zip" -d "$work/run"
run_folder=$work/run/$(basename "$run_zip" .zip)
[ "$run_zip" = "$zip" ] || as_invoker "$run_folder/pelorin.exe" ||
  fail "$(basename "$run_zip")'s pelorin.exe declares no asInvoker execution level"
plays_a_key "the unpacked program" "$run_folder/pelorin.exe" "$run_folder"
pass "unpacked anywhere and started in its folder, it plays at once"

drive_c=$WINEPREFIX/drive_c
entry='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pelorin'
winpath() { local p=${1#"$drive_c/"}; printf 'C:\\%s' "${p//\//\\}"; } # a folder under drive_c as Windows names it
value() { # NAME: that value of the uninstall entry
  wine_run reg query "$entry" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 \+REG_[A-Z_]\+ \+//p"
}
shortcut() { find "$drive_c" -name Pelorin.lnk; }
ends_a_line() { # TEXT: a line of the input ends with TEXT, in any case
  local line text=${1,,}
  while IFS= read -r line; do [[ ${line,,} == *"$text" ]] && return 0; done
  return 1
}
# installed_in FOLDER: the files, the shortcut and the uninstall entry of an install there.
installed_in() {
  local dir=$1 win
  win=$(winpath "$dir")
  [ -f "$dir/pelorin.exe" ] && [ -f "$dir/tones/5.WAV" ] && [ -f "$dir/uninstall.exe" ] || fail "nothing installed in $win"
  [ -n "$(shortcut)" ] || fail "no Start-menu shortcut"
  [ "$(shortcut | wc -l)" = 1 ] || fail "more than one shortcut: $(shortcut | tr '\n' ' ')"
  # The shortcut's target (a plain string in it) and its working folder, the
  # tones (a UTF-16 one, after its length).
  strings -a "$(shortcut)" | ends_a_line "$win\\pelorin.exe" || fail "the shortcut does not start $win\\pelorin.exe"
  strings -el "$(shortcut)" | ends_a_line "$win\\tones" || fail "the shortcut does not start in $win\\tones"
  [ "$(value DisplayVersion)" = "$version" ] || fail "no entry for $version in the list of installed programs"
  [ "$(value InstallLocation)" = "$win" ] || fail "the entry's InstallLocation is '$(value InstallLocation)', not $win"
  [ "$(value UninstallString)" = "\"$win\\uninstall.exe\"" ] ||
    fail "the entry's UninstallString is '$(value UninstallString)', not \"$win\\uninstall.exe\""
}
# uninstall_leaves_nothing FOLDER: the uninstall entry's own command, run
# silently, removes the folder, the shortcut and the entry.
uninstall_leaves_nothing() {
  local dir=$1 command
  command=$(value UninstallString)
  wine_run "${command//\"/}" /S || fail "the silent uninstall failed"
  # The uninstaller runs a copy of itself that removes the folder, and ends before it.
  until_ok 60 test ! -e "$dir"
  [ ! -e "$dir" ] || fail "the uninstall left $(find "$dir" | tr '\n' ' ')"
  [ -z "$(shortcut)" ] || fail "the uninstall left the shortcut $(shortcut)"
  wine_run reg query "$entry" >/dev/null 2>&1 && fail "the uninstall left the entry"
}

# An earlier attempt of this test (with-servers.sh tries one again after a
# split tone) may have left its install in the prefix, whose folder the
# installer would then remember: it goes first, as on a Windows without it.
if [ -n "$(value InstallLocation)" ]; then
  left=$(value InstallLocation) left=${left#?:\\}
  uninstall_leaves_nothing "$drive_c/${left//\\//}"
fi
rm -rf "$drive_c/Apps/Pelorin" "$drive_c"/Program\ Files*/Pelorin

wine_run "$run_setup" /S || fail "the silent install failed"
dir=$(find "$drive_c" -mindepth 2 -maxdepth 2 -path "$drive_c/Program Files*/Pelorin" -type d | head -n 1)
[ -n "$dir" ] || fail "nothing installed in Program Files"
installed_in "$dir"
plays_a_key "the installed program" "$dir/pelorin.exe" "$dir/tones"
uninstall_leaves_nothing "$dir"
pass "installed silently into $(winpath "$dir"), started from its tones folder it plays; the silent uninstall leaves nothing"

apps=$drive_c/Apps/Pelorin
wine_run "$run_setup" /S /D="$(winpath "$apps")" || fail "the silent install into $(winpath "$apps") failed"
installed_in "$apps"
# Run again without /D, the installer must write where the first one did:
# what it brings back there shows that it did.
rm "$apps/pelorin.exe" "$apps/tones/5.WAV"
wine_run "$run_setup" /S || fail "the silent install over $(winpath "$apps") failed"
[ -f "$apps/pelorin.exe" ] && [ -f "$apps/tones/5.WAV" ] || fail "run again, the installer did not update $(winpath "$apps")"
again=$(find "$drive_c" -mindepth 2 -maxdepth 2 -path "$drive_c/Program Files*/Pelorin")
[ -z "$again" ] || fail "run again, the installer made a second copy in $(winpath "$again")"
installed_in "$apps"
plays_a_key "the program updated in $(winpath "$apps")" "$apps/pelorin.exe" "$apps/tones"
uninstall_leaves_nothing "$apps"
pass "installed into $(winpath "$apps") and run again without /D, the installer updates it there; its uninstall leaves nothing"

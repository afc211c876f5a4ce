#!/usr/bin/env bash
# pelorin.exe is one file that runs on any Windows: it imports only Windows'
# own DLLs, and stripped it is under 2 MB.   imports_test.sh EXE OBJDUMP STRIP
set -uo pipefail
exe=${1:?} objdump=${2:?} strip=${3:?}
fail() { echo "FAIL: $*" >&2; exit 1; }
# DLLs that come with Windows itself (not with a compiler's or a library's
# redistributable): any of them may be used, nothing else.
system_dlls=(kernel32 ntdll user32 gdi32 comctl32 comdlg32 imm32 uxtheme dwmapi shcore shell32 shlwapi
  advapi32 version setupapi rpcrt4 ws2_32 msvcrt winmm msacm32 ole32 oleaut32 oleacc uiautomationcore)
allowed="^($(IFS='|'; echo "${system_dlls[*]}")|api-ms-win-[a-z0-9-]+)\.dll$"
dlls=$("$objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p')
[ -n "$dlls" ] || fail "no imports read from $exe"
others=$(grep -viE "$allowed" <<<"$dlls")
[ -z "$others" ] || fail "imports DLLs that Windows does not have: $others"
echo "PASS: imports only $(tr '\n' ' ' <<<"$dlls")"
stripped=$(mktemp); trap 'rm -f "$stripped"' EXIT
"$strip" -o "$stripped" "$exe" || fail "cannot strip $exe"
size=$(stat -c %s "$stripped")
[ "$size" -lt 2097152 ] || fail "stripped size $size bytes, not under 2 MB"
echo "PASS: stripped size $size bytes"
file "$exe" 2>/dev/null | sed 's/^/INFO: /'

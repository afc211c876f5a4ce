#!/usr/bin/env bash
# The download of a Windows build (made by scripts/windows.sh), in its folder:
#   ./scripts/package-windows.sh [win32|win64]
#   win32 (default): build-windows/pelorin-VERSION-win32.zip and -win32-setup.exe
#   win64:           build-win64/pelorin-VERSION-win64.zip and -win64-setup.exe
#   ./scripts/package-windows.sh --names win32|win64   prints the two paths, makes nothing
# The zip holds one folder, pelorin-VERSION-win32/ (or -win64/), so that it
# unpacks into a folder of its own: in it the stripped program with the
# standard tones beside it, README.txt and LICENSE.txt. The installer installs
# the same files. Both are put together in the build's stage/ folder. The
# tones are made by the Linux pelorin-tones (build/tool/pelorin-tones).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
names=
[ "${1:-}" = --names ] && { names=1; shift; }
name=${1:-win32}
case $name in
win32) out=$top/build-windows strip=i686-w64-mingw32-strip target= ;;
win64) out=$top/build-win64 strip=x86_64-w64-mingw32-strip target=amd64-unicode ;;
*) echo "usage: package-windows.sh [win32|win64]" >&2; exit 2 ;;
esac
tones=$top/build/tool/pelorin-tones
for need in "$out/app/pelorin.exe" "$tones"; do
  [ -x "$need" ] || { echo "package-windows: no $need (scripts/windows.sh builds it)" >&2; exit 1; }
done
# The version the build was made with, as its CMake cache keeps it.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")
zip=$out/pelorin-$version-$name.zip setup=$out/pelorin-$version-$name-setup.exe stage=$out/stage
[ -n "$names" ] && { echo "$zip $setup"; exit 0; }
rm -rf "$stage" "$zip" "$setup"
mkdir -p "$stage"
"$strip" -o "$stage/pelorin.exe" "$out/app/pelorin.exe"
"$tones" make "$stage" >/dev/null
sed "s/VERSION/$version/; s/\$/\r/" "$top/packaging/windows/README.txt" >"$stage/README.txt"
sed 's/$/\r/' "$top/LICENSE" >"$stage/LICENSE.txt"
# The stage under the zip's folder name, through a link: zip stores what it points to.
folder=pelorin-$version-$name links=$(mktemp -d)
trap 'rm -rf "$links"' EXIT
ln -s "$stage" "$links/$folder"
(cd "$links" && zip -q -X "$zip" "$folder/" "$folder/pelorin.exe" "$folder"/*.WAV "$folder/README.txt" "$folder/LICENSE.txt")
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DICON="$top/data/icons/pelorin.ico" ${target:+-DTARGET=$target} \
  -DOUTFILE="$setup" "$top/packaging/windows/pelorin.nsi" >/dev/null
echo "package-windows: made $zip and $setup"

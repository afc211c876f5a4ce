#!/usr/bin/env bash
# Sets up and builds the Windows program: build-windows/app/pelorin.exe, a
# 32-bit PE GUI executable linked statically, cross-compiled with mingw-w64,
# and its download: build-windows/pelorin-VERSION-win32.zip (the program with
# the standard tones beside it) and build-windows/pelorin-VERSION-win32-setup.exe.
#   ./scripts/windows.sh          installs what is missing, builds
#   ./scripts/windows.sh --test   also runs its tests under Wine (the Linux
#                                 build in build/ gives the host tools)
#   ./scripts/windows.sh --bench [RUNS]   prints the Windows benchmark table instead
# A machine that cannot run 32-bit code (some virtual machines) cannot run
# the 32-bit Wine either: the tests then run the same sources built for
# 64-bit Windows (build-win64/) under the 64-bit Wine, and say so.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
testing=0 bench=0 runs=5
[ "${1:-}" = --test ] && testing=1
[ "${1:-}" = --bench ] && bench=1 runs=${2:-5}
as_root=()
[ "$(id -u)" = 0 ] || as_root=(sudo)

packages=(cmake make g++-mingw-w64-i686 g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386 wine64
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 imagemagick nsis zip unzip)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "windows: installing ${missing[*]}"
  dpkg --print-foreign-architectures | grep -qx i386 || "${as_root[@]}" dpkg --add-architecture i386
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

build() { # FOLDER TOOLCHAIN
  cmake -S "$top" -B "$top/$1" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/$2" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=ON -DPELORIN_HOST_BUILD="$top/build" >/dev/null
  cmake --build "$top/$1" -j"$(nproc)"
}
build build-windows mingw-w64-i686.cmake
echo "windows: built $top/build-windows/app/pelorin.exe"

# The download. The tones are made by the Linux pelorin-tones.
if [ ! -x "$top/build/tool/pelorin-tones" ]; then
  "$top/scripts/setup.sh"
  cmake -S "$top" -B "$top/build" >/dev/null
  cmake --build "$top/build" -j"$(nproc)" --target pelorin-tones >/dev/null
fi
version=$(sed -n 's/^project(pelorin VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
# package FOLDER NAME [NSIS TARGET]: the zip and the installer of FOLDER/app/pelorin.exe.
package() {
  local out=$top/$1 name=$2 target=${3:-} stage=$top/$1/stage strip=i686-w64-mingw32-strip
  [ -n "$target" ] && strip=x86_64-w64-mingw32-strip
  rm -rf "$stage" "$out/pelorin-$version-$name.zip" "$out/pelorin-$version-$name-setup.exe"
  mkdir -p "$stage"
  "$strip" -o "$stage/pelorin.exe" "$out/app/pelorin.exe"
  "$top/build/tool/pelorin-tones" make "$stage" >/dev/null
  sed "s/VERSION/$version/; s/\$/\r/" "$top/packaging/windows/README.txt" >"$stage/README.txt"
  sed 's/$/\r/' "$top/LICENSE" >"$stage/LICENSE.txt"
  (cd "$stage" && zip -q -X "$out/pelorin-$version-$name.zip" pelorin.exe ./*.WAV README.txt LICENSE.txt)
  makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DICON="$top/data/icons/pelorin.ico" ${target:+-DTARGET=$target} \
    -DOUTFILE="$out/pelorin-$version-$name-setup.exe" "$top/packaging/windows/pelorin.nsi" >/dev/null
}
package build-windows win32
out=$top/build-windows stage=$top/build-windows/stage
echo "windows: made $out/pelorin-$version-win32.zip and $out/pelorin-$version-win32-setup.exe"
[ $testing = 1 ] || [ $bench = 1 ] || exit 0

# The Wine that can run here: the 32-bit one if this machine runs 32-bit code.
if /usr/lib/wine/wine --version >/dev/null 2>&1; then
  run=build-windows WINE=/usr/lib/wine/wine WINESERVER=/usr/lib/wine/wineserver32 wine32=1
  WINE_NOTE="the 32-bit program under the 32-bit Wine $("$WINE" --version)."
else
  echo "windows: this machine cannot run 32-bit programs; the tests run the 64-bit build under the 64-bit Wine"
  build build-win64 mingw-w64-x86_64.cmake
  package build-win64 win64 amd64-unicode
  run=build-win64 WINE=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64
  WINE_NOTE="this machine runs no 32-bit code: the same sources built for 64-bit Windows, under the 64-bit $("$WINE" --version)."
fi
export WINE_NOTE
runname=win64
[ -n "${wine32:-}" ] && runname=win32
export WINE WINESERVER WINEPREFIX=$top/$run/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
"$WINE" wineboot -i >/dev/null 2>&1 || true
# No window manager runs under Xvfb: Wine draws every frame itself, so that the
# message boxes have their caption and take the focus as the keypad does.
"$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
"$WINESERVER" -w
if [ $bench = 1 ]; then
  RUNS=$runs BUILD=$top/build WINBUILD=$top/$run EXE32=$top/build-windows/app/pelorin.exe \
    "$top/tests/support/with-servers.sh" --display -- "$top/tests/windows/with-wine.sh" "$top/$run/app/pelorin.exe" -- \
    bash "$top/bench/measure-windows.sh"
  exit
fi
status=0
ctest --test-dir "$top/build-windows" --output-on-failure -R windows-imports || status=1
"$top/tests/support/with-servers.sh" --display -- "$top/tests/windows/with-wine.sh" "$stage/pelorin.exe" -- \
  env PELORIN_TONES="$top/build/tool/pelorin-tones" \
  "$top/tests/windows/package_test.sh" "$out/pelorin-$version-win32.zip" "$out/pelorin-$version-win32-setup.exe" \
  "$top/$run/pelorin-$version-$runname.zip" "$top/$run/pelorin-$version-$runname-setup.exe" || status=1
# Wine's audio thread, starved on a busy machine, now and then splits a tone
# in two, which the decoder hears as two keys: a failed test runs again, twice at most.
ctest --test-dir "$top/$run" --output-on-failure --repeat until-pass:3 || status=1
"$WINESERVER" -k 2>/dev/null || true
exit $status

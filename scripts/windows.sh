#!/usr/bin/env bash
# Sets up and builds the Windows program: build-windows/app/pelorin.exe, a
# 32-bit PE GUI executable linked statically, cross-compiled with mingw-w64.
#   ./scripts/windows.sh          installs what is missing, builds
#   ./scripts/windows.sh --test   also runs its tests under Wine (the Linux
#                                 build in build/ gives the host tools)
# A machine that cannot run 32-bit code (some virtual machines) cannot run
# the 32-bit Wine either: the tests then run the same sources built for
# 64-bit Windows (build-win64/) under the 64-bit Wine, and say so.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
testing=0
[ "${1:-}" = --test ] && testing=1
as_root=()
[ "$(id -u)" = 0 ] || as_root=(sudo)

packages=(cmake make g++-mingw-w64-i686 g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386 wine64
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 imagemagick)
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
[ $testing = 1 ] || exit 0

# The Wine that can run here: the 32-bit one if this machine runs 32-bit code.
if /usr/lib/wine/wine --version >/dev/null 2>&1; then
  run=build-windows WINE=/usr/lib/wine/wine WINESERVER=/usr/lib/wine/wineserver32
else
  echo "windows: this machine cannot run 32-bit programs; the tests run the 64-bit build under the 64-bit Wine"
  build build-win64 mingw-w64-x86_64.cmake
  run=build-win64 WINE=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64
fi
export WINE WINESERVER WINEPREFIX=$top/$run/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
"$WINE" wineboot -i >/dev/null 2>&1 || true
# No window manager runs under Xvfb: Wine draws every frame itself, so that the
# message boxes have their caption and take the focus as the keypad does.
"$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
"$WINESERVER" -w
status=0
ctest --test-dir "$top/build-windows" --output-on-failure -R windows-imports || status=1
ctest --test-dir "$top/$run" --output-on-failure || status=1
"$WINESERVER" -k 2>/dev/null || true
exit $status

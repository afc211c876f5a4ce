#!/usr/bin/env bash
# Builds the Windows program: build-windows/app/pelorin.exe, a 32-bit PE GUI
# executable linked statically, cross-compiled with mingw-w64, and its download
# (scripts/package-windows.sh): build-windows/pelorin-VERSION-win32.zip (one
# folder: the program with the standard tones beside it) and
# build-windows/pelorin-VERSION-win32-setup.exe.
#   ./scripts/windows.sh          installs what is missing (scripts/setup.sh --windows), builds
#   ./scripts/windows.sh --run    builds, then starts the keypad under Wine in
#                                 its staged folder, beside the tones (needs DISPLAY)
#   ./scripts/windows.sh --test   also runs its tests under Wine
#   ./scripts/windows.sh --bench [RUNS | --quick]   prints the Windows benchmark
#                                 table instead (bench/measure-windows.sh); --quick:
#                                 one dial and one start of each program
# The Linux build in build/ gives the host tools: pelorin-tones for the
# download, and for the tests and the benchmark the X helpers and the reader
# of recordings.
# A machine that cannot run 32-bit code (some virtual machines) cannot run
# the 32-bit Wine either: --run and the tests then run the same sources built
# for 64-bit Windows (build-win64/) under the 64-bit Wine, and say so.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-} runs=${2:-5} quick=
[ "$runs" = --quick ] && runs=1 quick=1
testing=
case $mode in
'') "$top/scripts/setup.sh" --windows ;;
--run)
  # Checked before the build, so that a start without a display costs nothing.
  [ -n "${DISPLAY:-}" ] || { echo "windows: --run needs an X display (DISPLAY is not set)" >&2; exit 1; }
  "$top/scripts/setup.sh" --windows ;;
--test | --bench) testing=1; "$top/scripts/setup.sh" --windows --test ;;
*) echo "usage: windows.sh [--run | --test | --bench [RUNS | --quick]]" >&2; exit 2 ;;
esac

host=(pelorin-tones)
[ -n "$testing" ] && host+=(wm-close layout-rects tonespans waitmap keypress)
cmake -S "$top" -B "$top/build" ${testing:+-DBUILD_TESTING=ON} >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target "${host[@]}" >/dev/null

build() { # FOLDER TOOLCHAIN
  cmake -S "$top" -B "$top/$1" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/$2" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=ON -DPELORIN_HOST_BUILD="$top/build" >/dev/null
  cmake --build "$top/$1" -j"$(nproc)"
}
build build-windows mingw-w64-i686.cmake
echo "windows: built $top/build-windows/app/pelorin.exe"
"$top/scripts/package-windows.sh" win32
[ -n "$mode" ] || exit 0

# The Wine that can run here: the 32-bit one if this machine runs 32-bit code.
# With the 64-bit Wine installed beside it, the prefix is a 64-bit one that
# runs 32-bit programs too, and only the 64-bit wineserver serves it: a 32-bit
# one started for it (wineserver -p) turns every program away.
WINESERVER=/usr/lib/wine/wineserver64
if /usr/lib/wine/wine --version >/dev/null 2>&1; then
  run=win32 WINE=/usr/lib/wine/wine
  WINE_NOTE="the 32-bit program under the 32-bit Wine $("$WINE" --version)."
else
  echo "windows: this machine cannot run 32-bit programs; the 64-bit build runs under the 64-bit Wine instead"
  build build-win64 mingw-w64-x86_64.cmake
  "$top/scripts/package-windows.sh" win64
  run=win64 WINE=/usr/lib/wine/wine64
  WINE_NOTE="this machine runs no 32-bit code: the same sources built for 64-bit Windows, under the 64-bit $("$WINE" --version)."
fi
runbuild=$top/build-windows
[ $run = win64 ] && runbuild=$top/build-win64

if [ "$mode" = --run ]; then
  # A prefix of its own, kept between runs (only the first start sets it up),
  # and the machine's own sound and display, as a person's Wine would have.
  export WINE WINESERVER WINEPREFIX=$runbuild/wineprefix-run WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  echo "windows: starting $runbuild/stage/pelorin.exe under $("$WINE" --version) (prefix $WINEPREFIX)"
  cd "$runbuild/stage"
  exec "$WINE" "$runbuild/stage/pelorin.exe"
fi

# A fresh prefix for the tests or the benchmark. No window manager runs under
# Xvfb: Wine draws every frame itself, so that the message boxes have their
# caption and take the focus as the keypad does.
export WINE WINESERVER WINE_NOTE WINEPREFIX=$runbuild/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
"$WINE" wineboot -i >/dev/null 2>&1 || true
"$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
"$WINESERVER" -w

servers=("$top/tests/support/with-servers.sh" --display -- "$top/tests/windows/with-wine.sh")
if [ "$mode" = --bench ]; then
  exec "${servers[@]}" "$runbuild/app/pelorin.exe" -- env RUNS="$runs" BUILD="$top/build" WINBUILD="$runbuild" \
    EXE32="$top/build-windows/stage/pelorin.exe" bash "$top/bench/measure-windows.sh" ${quick:+quick}
fi
status=0
ctest --test-dir "$top/build-windows" --output-on-failure -R windows-imports || status=1
# shellcheck disable=SC2046 # the four paths, split
PELORIN_TEST=windows-package "${servers[@]}" "$top/build-windows/stage/pelorin.exe" -- env PELORIN_TONES="$top/build/tool/pelorin-tones" \
  PELORIN_LAYOUT="$top/build/tests/support/layout-rects" \
  "$top/tests/windows/package_test.sh" $("$top/scripts/package-windows.sh" --names win32) \
  $("$top/scripts/package-windows.sh" --names $run) || status=1
# A test failed only by a tone split on its way to the sink runs again (tests/support/with-servers.sh).
ctest --test-dir "$runbuild" --output-on-failure || status=1
"$WINESERVER" -k 2>/dev/null || true
exit $status

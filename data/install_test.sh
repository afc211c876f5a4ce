#!/usr/bin/env bash
# Installs into a staging folder and checks that every file of a desktop
# install is where it belongs and passes its validator; then builds the Debian
# package and has lintian judge it.   install_test.sh BUILD_DIR
set -uo pipefail
build=${1:?build folder}
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null || fail "cmake --install failed"
usr=$stage/usr
id=org.pelorin.Pelorin

expected=(bin/pelorin bin/pelorin-tones
  share/applications/$id.desktop share/metainfo/$id.metainfo.xml
  share/man/man1/pelorin.1.gz share/man/man1/pelorin-tones.1.gz
  share/icons/hicolor/scalable/apps/$id.svg share/doc/pelorin/copyright share/doc/pelorin/changelog.gz)
for size in 16 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x$size/apps/$id.png"); done
for stem in 1 2 3 4 5 6 7 8 9 0 Ast '#' A B C D; do expected+=("share/pelorin/tones/$stem.WAV"); done
for f in "${expected[@]}"; do [ -f "$usr/$f" ] || fail "missing $f"; done
[ -x "$usr/bin/pelorin" ] && [ -x "$usr/bin/pelorin-tones" ] || fail "the programs are not executable"
echo "PASS: all ${#expected[@]} files installed"

for size in 16 32 48 64 128 256; do
  identify -format '%wx%h' "$usr/share/icons/hicolor/${size}x$size/apps/$id.png" | grep -qx "${size}x$size" ||
    fail "the ${size}px icon has another size"
done
echo "PASS: icons have their sizes"

desktop-file-validate "$usr/share/applications/$id.desktop" || fail "desktop entry invalid"
grep -qx 'Path=/usr/share/pelorin/tones' "$usr/share/applications/$id.desktop" ||
  fail "the desktop entry does not start in the tone folder"
# Qt names an X window's class after the program ("Pelorin"); on Wayland it
# gives the desktop id itself.
grep -qx 'StartupWMClass=Pelorin' "$usr/share/applications/$id.desktop" ||
  fail "the desktop entry names no window class"
echo "PASS: desktop entry valid, starts in the tone folder, names the window class"

# Installed elsewhere, the entry and the manual page name that tone folder.
DESTDIR=$stage/local cmake --install "$build" --prefix /usr/local >/dev/null || fail "cmake --install to /usr/local failed"
local_tones=/usr/local/share/pelorin/tones
grep -qx "Path=$local_tones" "$stage/local/usr/local/share/applications/$id.desktop" ||
  fail "under /usr/local the entry starts elsewhere"
zcat "$stage/local/usr/local/share/man/man1/pelorin.1.gz" | grep -qF "$local_tones" ||
  fail "under /usr/local the manual page does not name $local_tones"
echo "PASS: under /usr/local the entry and the manual page name $local_tones"

appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml" || fail "AppStream metadata invalid"
grep -q '<project_license>MIT</project_license>' "$usr/share/metainfo/$id.metainfo.xml" || fail "no project licence"
grep -q '^MIT License' "$usr/share/doc/pelorin/copyright" || fail "the copyright file is not the MIT licence"
echo "PASS: AppStream metadata valid, MIT licence named and installed"

for page in pelorin pelorin-tones; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man page $page: $warnings"
done
echo "PASS: man pages render without warnings"

"$usr/bin/pelorin-tones" check "$usr/share/pelorin/tones" >/dev/null || fail "the installed tones do not pass check"
echo "PASS: the installed tones pass check"

out=$(cd "$build" && cpack -G DEB -B "$stage/deb" 2>&1) || fail "cpack -G DEB failed: $out"
deb=$(find "$stage/deb" -maxdepth 1 -name 'pelorin_*.deb')
[ -n "$deb" ] || fail "cpack made no package"
tags=$(lintian --pedantic -I -E --fail-on none "$deb" 2>&1 | grep -v '^running with root privileges')
[ -z "$tags" ] || fail "lintian: $tags"
echo "PASS: lintian --pedantic -I -E finds nothing in $(basename "$deb")"

version=$(dpkg-deb -f "$deb" Version)
grep -q "<release version=\"$version\" date=\"[0-9-]*\"/>" "$usr/share/metainfo/$id.metainfo.xml" ||
  fail "AppStream has no release $version"
zcat "$usr/share/doc/pelorin/changelog.gz" | head -n 1 | grep -q "^pelorin ($version) " ||
  fail "the changelog does not begin with $version"
echo "PASS: AppStream and the changelog name the package's version $version"

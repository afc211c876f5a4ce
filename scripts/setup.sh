#!/usr/bin/env bash
# Installs from Debian's archive whatever the build needs and this machine
# lacks; with --test also what the tests and benchmarks need, with --windows
# also the Windows cross build, its download and Wine (both may be given).
# Runs apt-get as root, or through sudo.
#   ./scripts/setup.sh [--test] [--windows]
set -euo pipefail
test=0 windows=0
for arg in "$@"; do
  case $arg in
  --test) test=1 ;;
  --windows) windows=1 ;;
  *) echo "usage: setup.sh [--test] [--windows]" >&2; exit 2 ;;
  esac
done
packages=(
  cmake g++ make pkg-config
  qt6-base-dev libasound2-dev libsndfile1-dev libspandsp-dev
  libwayland-dev libxcb1-dev # asking the compositor or window manager about window frames
  libasound2-plugins # ALSA's default PCM reaching PulseAudio or PipeWire
  fonts-liberation2  # a sans-serif with the metrics the window is laid out for
)
if [ $test = 1 ]; then
  packages+=(
    pulseaudio pulseaudio-utils # a private audio server with a null sink, and its recorder
    pipewire pipewire-bin wireplumber # the other sound server the tests play into
    multimon-ng sox             # the DTMF decoder that judges what was heard
    xvfb xdotool x11-utils imagemagick libx11-dev libxtst-dev # a real window, driven and photographed
    alsa-utils                  # aplay, the benchmarks' reference player
    libpulse-dev libpipewire-0.3-dev # the benchmark's recorders that read the sink's own clock
    desktop-file-utils appstream dpkg-dev file man-db lintian # validating and packaging a desktop install
    dbus-daemon at-spi2-core python3-pyatspi        # the accessibility bus, as a screen reader uses it
    orca speech-dispatcher espeak-ng                # the screen reader itself, its speech captured
    gnome-shell mutter xwayland libglib2.0-bin      # GNOME, run headless and asked over gdbus; mutter frames windows for Orca
    sway wtype grim                                 # a wlroots desktop, its keyboard and its pictures
    kwin-wayland kwin-style-breeze plasma-wayland-protocols # KDE Plasma's compositor, its frame, its fake input
    qt6-wayland                                     # Qt's Wayland plugin, as the package recommends
  )
fi
if [ $windows = 1 ]; then
  packages+=(
    g++-mingw-w64-i686 g++-mingw-w64-i686-posix binutils-mingw-w64-i686 # the 32-bit program (posix threads)
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 # its 64-bit twin, for machines without 32-bit code
    wine wine32:i386 wine64     # running both under Wine
    nsis zip unzip              # the installer, the zip and the test that unpacks it
  )
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
as_root=()
[ "$(id -u)" = 0 ] || as_root=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  if [[ " ${missing[*]}" == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
  fi
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq -o DPkg::Lock::Timeout=300 --no-install-recommends "${missing[@]}"
fi

# PipeWire's ALSA plugin and its pulse server conflict with PulseAudio as
# packages (installing either would remove PulseAudio and reroute the
# machine's sound), so the tests get them unpacked into the build tree: the
# plugin named in their private .asoundrc, the pulse server's configuration
# started with the same PipeWire (tests/support/audio-server.sh).
# unpack PACKAGE FILE: PACKAGE, at the installed PipeWire's version, unpacked
# into the folder audio-server.sh names for it, unless FILE is there already.
unpack() {
  local dir version
  dir=$("$(dirname "$0")/../tests/support/audio-server.sh" "$1")
  [ -n "$(find "$dir" -name "$2" 2>/dev/null)" ] && return 0
  version=$(dpkg-query -W -f='${Version}' pipewire)
  rm -rf "$dir" && mkdir -p "$dir"
  (cd "$dir" && apt-get download -qq "$1=$version" 2>/dev/null ||
    { "${as_root[@]}" apt-get update -qq && apt-get download -qq "$1=$version"; }) 2>&1 | grep -v unsandboxed || true
  dpkg -x "$dir/$1"_*.deb "$dir"
  [ -n "$(find "$dir" -name "$2")" ] || { echo "setup: no $2 in $1" >&2; exit 1; }
}
if [ $test = 1 ]; then
  unpack pipewire-alsa libasound_module_pcm_pipewire.so
  unpack pipewire-pulse pipewire-pulse.conf
fi

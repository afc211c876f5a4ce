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
    desktop-file-utils appstream dpkg-dev file man-db lintian # validating and packaging a desktop install
    dbus-daemon at-spi2-core python3-pyatspi        # the accessibility bus, as a screen reader uses it
    orca speech-dispatcher espeak-ng                # the screen reader itself, its speech captured
    gnome-shell mutter xwayland libglib2.0-bin      # GNOME, run headless and asked over gdbus; mutter frames windows for Orca
    sway wtype grim                                 # a wlroots desktop, its keyboard and its pictures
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
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# PipeWire's ALSA plugin conflicts with PulseAudio as a package (installing it
# would remove PulseAudio and reroute the machine's sound), so the tests get
# it unpacked into the build tree and name it in their private .asoundrc.
if [ $test = 1 ]; then
  pwalsa=$("$(dirname "$0")/../tests/support/audio-server.sh" pipewire-alsa)
  if [ -z "$(find "$pwalsa" -name libasound_module_pcm_pipewire.so 2>/dev/null)" ]; then
    version=$(dpkg-query -W -f='${Version}' pipewire)
    rm -rf "$pwalsa" && mkdir -p "$pwalsa"
    (cd "$pwalsa" && apt-get download -qq "pipewire-alsa=$version" 2>/dev/null ||
      { "${as_root[@]}" apt-get update -qq && apt-get download -qq "pipewire-alsa=$version"; }) 2>&1 | grep -v unsandboxed || true
    dpkg -x "$pwalsa"/pipewire-alsa_*.deb "$pwalsa"
    [ -n "$(find "$pwalsa" -name libasound_module_pcm_pipewire.so)" ] || { echo "setup: no PipeWire ALSA plugin" >&2; exit 1; }
  fi
fi

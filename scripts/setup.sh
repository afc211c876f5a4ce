#!/usr/bin/env bash
# Installs from Debian's archive whatever the build (and, with --test, the
# tests) need and this machine lacks. Runs apt-get as root, or through sudo.
set -euo pipefail
packages=(
  cmake g++ make pkg-config
  qt6-base-dev libasound2-dev libsndfile1-dev libspandsp-dev
  libasound2-plugins # ALSA's default PCM reaching PulseAudio or PipeWire
  fonts-liberation2  # a sans-serif with the metrics the window is laid out for
)
if [ "${1:-}" = --test ]; then
  packages+=(
    pulseaudio pulseaudio-utils # a private audio server with a null sink, and its recorder
    multimon-ng sox             # the DTMF decoder that judges what was heard
    xvfb xdotool x11-utils imagemagick libx11-dev libxtst-dev # a real window, driven and photographed
    alsa-utils                  # aplay, the benchmarks' reference player
    desktop-file-utils appstream dpkg-dev file man-db # validating and packaging a desktop install
    dbus-daemon at-spi2-core python3-pyatspi        # the accessibility bus, as a screen reader uses it
  )
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
as_root=()
[ "$(id -u)" = 0 ] || as_root=(sudo)
echo "setup: installing ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

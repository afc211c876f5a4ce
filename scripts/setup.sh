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
    pipewire pipewire-bin wireplumber # the other sound server the tests play into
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
as_root=()
[ "$(id -u)" = 0 ] || as_root=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# PipeWire's ALSA plugin conflicts with PulseAudio as a package (installing it
# would remove PulseAudio and reroute the machine's sound), so the tests get
# it unpacked into the build tree and name it in their private .asoundrc.
if [ "${1:-}" = --test ]; then
  pwalsa=${PELORIN_PIPEWIRE_ALSA:-$(cd "$(dirname "$0")/.." && pwd)/build/pipewire-alsa} # as audio-server.sh finds it
  if [ -z "$(find "$pwalsa" -name libasound_module_pcm_pipewire.so 2>/dev/null)" ]; then
    version=$(dpkg-query -W -f='${Version}' pipewire)
    rm -rf "$pwalsa" && mkdir -p "$pwalsa"
    (cd "$pwalsa" && apt-get download -qq "pipewire-alsa=$version" 2>/dev/null ||
      { "${as_root[@]}" apt-get update -qq && apt-get download -qq "pipewire-alsa=$version"; }) 2>&1 | grep -v unsandboxed || true
    dpkg -x "$pwalsa"/pipewire-alsa_*.deb "$pwalsa"
    [ -n "$(find "$pwalsa" -name libasound_module_pcm_pipewire.so)" ] || { echo "setup: no PipeWire ALSA plugin" >&2; exit 1; }
  fi
fi

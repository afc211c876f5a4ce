#!/usr/bin/env bash
# Renders the PNG icons from pelorin.svg (needs librsvg2-bin and imagemagick).
# The PNGs are committed; run this after changing the drawing.
set -euo pipefail
cd "$(dirname "$0")"
for s in 16 32 48 64 128 256; do rsvg-convert -w $s -h $s pelorin.svg -o pelorin-$s.png; done
# The classic 32x32, 16-colour icon: no partial transparency, no dithering.
convert pelorin-32.png -channel A -threshold 25% +channel -dither None -colors 16 PNG8:pelorin-32-16colors.png

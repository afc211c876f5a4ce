#!/usr/bin/env bash
# Renders the PNG icons from pelorin.svg (needs librsvg2-bin and imagemagick).
# The PNGs are committed; run this after changing the drawing.
set -euo pipefail
cd "$(dirname "$0")"
for s in 16 32 48 64 128 256; do rsvg-convert -w $s -h $s pelorin.svg -o pelorin-$s.png; done
# The classic 32x32, 16-colour icon: no partial transparency, no dithering.
convert pelorin-32.png -channel A -threshold 25% +channel -dither None -colors 16 PNG8:pelorin-32-16colors.png
# The Windows icon: every size in one .ico, the 32x32 one in its 16 colours.
convert pelorin-16.png pelorin-32-16colors.png pelorin-48.png pelorin-64.png pelorin-128.png pelorin-256.png pelorin.ico

#!/usr/bin/env bash
# Renders the program's icon, packaging/icons/corvane.svg, to the PNG sizes the desktop's
# icon theme takes (packaging/icons/<n>x<n>/corvane.png). The PNGs are committed, so a build
# needs no SVG renderer; run this after changing the SVG. Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
icons="$(cd "$(dirname "$0")/.." && pwd)/packaging/icons"
for n in 16 32 48 64 128 256; do
    mkdir -p "$icons/${n}x${n}"
    rsvg-convert --width "$n" --height "$n" "$icons/corvane.svg" -o "$icons/${n}x${n}/corvane.png"
done

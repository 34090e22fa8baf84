#!/usr/bin/env bash
# Rasterises the game's UI icons: content/icons/ui/icon_NAME.svg (drawn for the game, CC0)
# into content/sprites/icon_NAME.png at 128 x 128, the size the buttons sample them from.
# Needs rsvg-convert (Debian's librsvg2-bin, installed by scripts/setup). The PNGs are
# committed: building and playing never need this.
set -euo pipefail
cd "$(dirname "$0")/.."
for svg in content/icons/ui/icon_*.svg; do
  name=$(basename "$svg" .svg)
  rsvg-convert -w 128 -h 128 "$svg" -o "content/sprites/$name.png"
done
ls content/sprites/icon_*.png | wc -l

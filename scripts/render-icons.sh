#!/usr/bin/env bash
# Renders the PNG sizes of the application icon from its SVG, after the drawing changes: 48 px,
# which the icon theme wants of every application, and 256 px for large views. The PNGs are
# kept in the repository, so building needs no SVG renderer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2; exit 1; }
icons=$root/share/icons/hicolor
for size in 48 256; do
  mkdir -p "$icons/${size}x$size/apps"
  rsvg-convert -w "$size" -h "$size" "$icons/scalable/apps/ru.orvanta.Zovrik.svg" \
    -o "$icons/${size}x$size/apps/ru.orvanta.Zovrik.png"
done

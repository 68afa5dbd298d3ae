#!/usr/bin/env bash
# Renders packaging/korridon-editor.svg into the hicolor PNG sizes under packaging/icons/. Run it
# after editing the SVG and commit the PNGs, so that building the package needs no converter.
#   scripts/deps.sh icons && packaging/make-icons.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
svg=$here/korridon-editor.svg
command -v rsvg-convert >/dev/null || { echo "make-icons.sh: rsvg-convert is missing (scripts/deps.sh icons)" >&2; exit 1; }
for size in 16 22 24 32 48 64 128 256; do
    out=$here/icons/${size}x${size}/korridon-editor.png
    mkdir -p "$(dirname "$out")"
    rsvg-convert --width "$size" --height "$size" --format png --output "$out" "$svg"
    echo "$out"
done

#!/bin/sh
# Renders the SVG sources into the committed PNG files and the window icon.
# Needs rsvg-convert (librsvg2-bin) and ImageMagick's convert (imagemagick).
set -eu
cd "$(dirname "$0")"

for name in back_icon add_icon remove_icon reset_icon elevate_icon radio_icon; do
    rsvg-convert -w 32 -h 32 "svg/$name.svg" -o "$name.png"
done

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
for size in 16 32 48 256; do
    rsvg-convert -w "$size" -h "$size" svg/morvik.svg -o "$tmp/morvik-$size.png"
done
/usr/bin/convert "$tmp/morvik-16.png" "$tmp/morvik-32.png" "$tmp/morvik-48.png" \
    "$tmp/morvik-256.png" morvik.ico

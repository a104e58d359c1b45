#!/usr/bin/env bash
# Makes the picture files the picture tests read, with ImageMagick's convert, from patterns
# written here: the BMP forms ordinary tools write, refused compressed ones, and PNG and JPEG
# files (with every EXIF orientation). Run it again only to change them; the files are kept.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# 13 x 7 (odd, so that rows are padded): top row red, left column green, row 3 a ramp of
# twelve reds, row 5 a ramp of twelve greys, the rest blue. 27 colours, so an 8-bit table.
{
  echo "P3 13 7 255"
  for y in 0 1 2 3 4 5 6; do
    for x in 0 1 2 3 4 5 6 7 8 9 10 11 12; do
      if [ $y = 0 ]; then echo "255 0 0"
      elif [ $x = 0 ]; then echo "0 255 0"
      elif [ $y = 3 ]; then echo "$((x * 20)) 0 0"
      elif [ $y = 5 ]; then echo "$((x * 20)) $((x * 20)) $((x * 20))"
      else echo "0 0 255"; fi
    done
  done
} >"$tmp/ramp.ppm"
# The same size in three colours (a 4-bit table) and in two (1 bit).
{
  echo "P3 13 7 255"
  for y in 0 1 2 3 4 5 6; do
    for x in 0 1 2 3 4 5 6 7 8 9 10 11 12; do
      if [ $y = 0 ]; then echo "255 0 0"; elif [ $x = 0 ]; then echo "0 255 0"; else echo "0 0 255"; fi
    done
  done
} >"$tmp/three.ppm"
{
  echo "P3 13 7 255"
  for y in 0 1 2 3 4 5 6; do
    for x in 0 1 2 3 4 5 6 7 8 9 10 11 12; do
      if [ $y = 0 ]; then echo "255 0 0"; else echo "0 0 255"; fi
    done
  done
} >"$tmp/two.ppm"

c() { convert "$@"; }
c "$tmp/ramp.ppm" -type TrueColor BMP3:info40-24.bmp
c "$tmp/ramp.ppm" -alpha set -define bmp3:alpha=true BMP3:info40-32.bmp
c "$tmp/ramp.ppm" -type Palette -compress None BMP3:info40-8.bmp
c "$tmp/three.ppm" -type Palette -compress None BMP3:info40-4.bmp
c "$tmp/two.ppm" -type Palette -compress None BMP3:info40-1.bmp
c "$tmp/ramp.ppm" -type TrueColor BMP:v5-24.bmp
c "$tmp/ramp.ppm" -type TrueColorAlpha BMP:v5-32-bitfields.bmp
c "$tmp/ramp.ppm" -type TrueColor -define bmp:subtype=RGB565 BMP:v5-16-565.bmp
c "$tmp/ramp.ppm" -type TrueColor -define bmp:subtype=RGB555 BMP:v5-16-555.bmp
c "$tmp/ramp.ppm" -type Palette -compress None BMP:v5-8.bmp
c "$tmp/ramp.ppm" -type TrueColor BMP2:os2-24.bmp
c "$tmp/ramp.ppm" -type Palette BMP2:os2-8.bmp
c "$tmp/three.ppm" -type Palette BMP2:os2-4.bmp
c "$tmp/ramp.ppm" -type Palette -compress RLE BMP3:rle8.bmp

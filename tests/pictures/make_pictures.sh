#!/usr/bin/env bash
# Makes the picture files the picture tests read, with ImageMagick's convert, from patterns
# written here: the BMP forms ordinary tools write, refused compressed ones, and PNG and JPEG
# files (with every EXIF orientation). Run it again only to change them; the files are kept.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# grid FILE RULE: a 13 x 7 picture (odd, so that rows are padded) as a plain PPM, each pixel
# the colour that the function RULE prints for its x and y.
grid() {
  local file=$1 rule=$2 x y
  {
    echo "P3 13 7 255"
    for y in 0 1 2 3 4 5 6; do
      for x in 0 1 2 3 4 5 6 7 8 9 10 11 12; do "$rule" "$x" "$y"; done
    done
  } >"$file"
}
# Top row red, left column green, row 3 a ramp of twelve reds, row 5 a ramp of twelve greys,
# the rest blue. 27 colours, so an 8-bit table.
ramp() {
  if [ "$2" = 0 ]; then echo "255 0 0"
  elif [ "$1" = 0 ]; then echo "0 255 0"
  elif [ "$2" = 3 ]; then echo "$(($1 * 20)) 0 0"
  elif [ "$2" = 5 ]; then echo "$(($1 * 20)) $(($1 * 20)) $(($1 * 20))"
  else echo "0 0 255"; fi
}
# The same in three colours (a 4-bit table) and in two (1 bit).
three() {
  if [ "$2" = 0 ]; then echo "255 0 0"; elif [ "$1" = 0 ]; then echo "0 255 0"; else echo "0 0 255"; fi
}
two() {
  if [ "$2" = 0 ]; then echo "255 0 0"; else echo "0 0 255"; fi
}
grid "$tmp/ramp.ppm" ramp
grid "$tmp/three.ppm" three
grid "$tmp/two.ppm" two

convert "$tmp/ramp.ppm" -type TrueColor BMP3:info40-24.bmp
convert "$tmp/ramp.ppm" -alpha set -define bmp3:alpha=true BMP3:info40-32.bmp
convert "$tmp/ramp.ppm" -type Palette -compress None BMP3:info40-8.bmp
convert "$tmp/three.ppm" -type Palette -compress None BMP3:info40-4.bmp
convert "$tmp/two.ppm" -type Palette -compress None BMP3:info40-1.bmp
convert "$tmp/ramp.ppm" -type TrueColor BMP:v5-24.bmp
convert "$tmp/ramp.ppm" -type TrueColorAlpha BMP:v5-32-bitfields.bmp
convert "$tmp/ramp.ppm" -type TrueColor -define bmp:subtype=RGB565 BMP:v5-16-565.bmp
convert "$tmp/ramp.ppm" -type TrueColor -define bmp:subtype=RGB555 BMP:v5-16-555.bmp
convert "$tmp/ramp.ppm" -type Palette -compress None BMP:v5-8.bmp
convert "$tmp/ramp.ppm" -type TrueColor BMP2:os2-24.bmp
convert "$tmp/ramp.ppm" -type Palette BMP2:os2-8.bmp
convert "$tmp/three.ppm" -type Palette BMP2:os2-4.bmp
convert "$tmp/ramp.ppm" -type Palette -compress RLE BMP3:rle8.bmp

# PNG and JPEG. A wide picture (300 x 200: red, green, blue bands side by side) and a tall
# one (100 x 400: the bands one above the other), to see what the cover cuts off.
convert -size 300x200 xc:lime -fill red -draw "rectangle 0,0 89,199" -fill blue -draw "rectangle 210,0 299,199" "$tmp/wide.ppm"
convert -size 100x400 xc:lime -fill red -draw "rectangle 0,0 99,129" -fill blue -draw "rectangle 0,270 99,399" "$tmp/tall.ppm"
convert "$tmp/wide.ppm" PNG24:wide-rgb.png
convert "$tmp/wide.ppm" PNG8:wide-palette.png
convert "$tmp/wide.ppm" PNG48:wide-16bit.png
convert "$tmp/wide.ppm" -interlace PNG PNG24:wide-interlaced.png
convert "$tmp/wide.ppm" PNG32:wide-alpha.png
convert "$tmp/wide.ppm" -colorspace Gray -define png:color-type=0 -define png:bit-depth=8 PNG:wide-grey.png
convert "$tmp/wide.ppm" -quality 95 wide.jpg
convert "$tmp/wide.ppm" -quality 95 -interlace JPEG wide-progressive.jpg
convert "$tmp/wide.ppm" -colorspace Gray -quality 95 wide-grey.jpg
convert "$tmp/wide.ppm" -colorspace CMYK -quality 95 wide-cmyk.jpg
convert "$tmp/tall.ppm" PNG24:tall.png
convert "$tmp/tall.ppm" -quality 95 tall.jpg
convert "$tmp/tall.ppm" -type Palette -compress None BMP3:tall.bmp
# A see-through square over a magenta one: black where nothing is, and no magenta kept.
convert -size 64x64 xc:none -fill magenta -draw "rectangle 0,0 31,63" PNG32:half-clear.png

# A photo the right way up is 480 x 720: red top left, green top right, blue bottom left,
# white bottom right. Each orientation's file stores it turned so that its EXIF orientation
# (a block written here, little-endian for the odd ones, big-endian for the even) turns it
# back; the file without a block is stored upright.
convert -size 480x720 xc:white -fill red -draw "rectangle 0,0 239,359" -fill lime -draw "rectangle 240,0 479,359" \
  -fill blue -draw "rectangle 0,360 239,719" "$tmp/upright.ppm"
exif_block() {
  local v=$1
  if [ $((v % 2)) = 1 ]; then
    printf '\xff\xe1\x00\x22Exif\x00\x00II\x2a\x00\x08\x00\x00\x00\x01\x00\x12\x01\x03\x00\x01\x00\x00\x00'
    printf "\\x$(printf %02x "$v")"'\x00\x00\x00\x00\x00\x00\x00'
  else
    printf '\xff\xe1\x00\x22Exif\x00\x00MM\x00\x2a\x00\x00\x00\x08\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01'
    printf '\x00'"\\x$(printf %02x "$v")"'\x00\x00\x00\x00\x00\x00'
  fi
}
turn=("" "" "-flop" "-rotate 180" "-flip" "-transpose" "-rotate -90" "-transverse" "-rotate 90")
convert "$tmp/upright.ppm" -quality 90 orientation-none.jpg
for v in 1 2 3 4 5 6 7 8; do
  # shellcheck disable=SC2086  # the turn is a list of options
  convert "$tmp/upright.ppm" ${turn[$v]} -quality 90 "$tmp/stored.jpg"
  { head -c 2 "$tmp/stored.jpg"; exif_block "$v"; tail -c +3 "$tmp/stored.jpg"; } >"orientation-$v.jpg"
done

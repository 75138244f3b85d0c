#!/usr/bin/env bash
# Draws the console's images into Resource/ with ImageMagick's convert.
# The pictures are our own: simple symbols on the console's dark theme.
# Run from anywhere; the files are written next to the repository root.
# Output is reproducible (no time stamps in the files).
set -euo pipefail
cd "$(dirname "$0")/.."
out=Resource
mkdir -p "$out"

command -v convert >/dev/null || { echo "ImageMagick's convert is missing (scripts/setup.sh installs it)" >&2; exit 1; }

# A bold geometric face for the lettering; any sans face will do.
font=""
for pattern in 'URW Gothic:style=Demi' 'DejaVu Sans:style=Bold' 'Liberation Sans:style=Bold'; do
  f=$(fc-match -f '%{file}' "$pattern" 2>/dev/null || true)
  if [ -n "$f" ] && [ -f "$f" ]; then font=$f; break; fi
done
fontarg=()
[ -n "$font" ] && fontarg=(-font "$font")

# Colours of the theme.
ink='rgb(225,225,225)'      # light symbol strokes
dim='rgb(95,95,95)'         # faint strokes (keyboard box)
red='rgb(180,0,0)'          # the active colour
green='#1EE100'
cyan='#55FFFF'
amber='#FFAA00'
panel='rgb(15,15,15)'

png() {  # png <file> <convert args...>: strip chunks that vary between runs
  local file=$1; shift
  convert "$@" -strip -define png:exclude-chunks=date,time "PNG32:$out/$file"
}
jpeg() {
  local file=$1; shift
  convert "$@" -strip -quality 92 "$out/$file"
}

# The images that the console loads at start-up are stored at the largest size
# their widget shows them (drawn on a larger canvas, then scaled): a bigger
# file only costs decoding time.
fit() { echo -filter Lanczos -resize "$1!"; }

# Start/stop: a power symbol whose ring ends in the tail of a "Q".
png "Q Transparent.png" -size 256x256 xc:none \
  -fill none -stroke "$ink" -strokewidth 18 -draw "stroke-linecap round arc 50,50 206,206 -58,238" \
  -draw "stroke-linecap round line 128,34 128,122" \
  -stroke "$green" -draw "stroke-linecap round line 168,168 214,214" \
  $(fit 200x200)   # start/stop button: at most 200 px wide

# Save: a floppy disk.
png "Save Transparent.png" -size 256x256 xc:none \
  -fill none -stroke "$ink" -strokewidth 12 \
  -draw "stroke-linejoin round path 'M 52,44 L 182,44 L 212,74 L 212,212 L 44,212 L 44,52 Z'" \
  -strokewidth 10 -draw "rectangle 86,46 166,100" \
  -fill "$ink" -stroke none -draw "rectangle 138,56 154,90" \
  -fill none -stroke "$ink" -strokewidth 10 -draw "roundrectangle 74,136 182,206 6,6" \
  -strokewidth 6 -draw "line 92,158 164,158" -draw "line 92,182 164,182" \
  $(fit 200x200)   # save button: at most 200 px wide

# Keyboard box: a faint keyboard outline behind the typed text.
kb=(-size 120x44 xc:none -fill none -stroke "$dim" -strokewidth 2 -draw "roundrectangle 2,2 117,41 5,5"
    -fill "$dim" -stroke none)
for row in 0 1 2; do
  y=$((8 + row * 10))
  for col in $(seq 0 9); do
    x=$((9 + col * 10 + row * 3))
    kb+=(-draw "rectangle $x,$y $((x + 6)),$((y + 6))")
  done
done
kb+=(-draw "rectangle 30,38 90,39")
png "Keyboard.png" "${kb[@]}"

# Hydrogen: a horizontal gas cylinder with its valve, lettered H2.
png "H2.png" -size 240x80 xc:none \
  -fill 'rgb(40,40,40)' -stroke "$cyan" -strokewidth 4 -draw "roundrectangle 14,10 206,70 30,30" \
  -fill 'rgb(40,40,40)' -draw "rectangle 206,30 222,50" -draw "line 222,40 234,40" -draw "line 230,28 230,52" \
  -stroke none -fill "$ink" "${fontarg[@]}" -pointsize 40 -gravity center -annotate -8+0 "H2" \
  $(fit 120x50)    # l_hydrogen_img: at most 120 x 50

# DC/DC converter: a box with the two symbols of direct current and the lettering.
png "Dc.png" -size 200x100 xc:none \
  -fill 'rgb(40,40,40)' -stroke "$amber" -strokewidth 4 -draw "roundrectangle 6,6 193,93 10,10" \
  -strokewidth 3 -draw "line 6,93 193,6" \
  -draw "line 20,24 60,24" -draw "line 20,34 28,34" -draw "line 36,34 44,34" -draw "line 52,34 60,34" \
  -draw "line 140,66 180,66" -draw "line 140,76 148,76" -draw "line 156,76 164,76" -draw "line 172,76 180,76" \
  -stroke none -fill "$ink" "${fontarg[@]}" -pointsize 20 -gravity northeast -annotate +14+14 "DC" \
  -gravity southwest -annotate +14+14 "DC" \
  $(fit 120x80)    # l_battery_img: at most 120 x 80

# Fuel cell: a stack of plates between two end plates, hydrogen in, power out.
fc=(-size 200x200 xc:none -fill 'rgb(55,55,55)' -stroke "$ink" -strokewidth 3
    -draw "roundrectangle 30,40 46,170 3,3" -draw "roundrectangle 154,40 170,170 3,3")
for i in $(seq 0 8); do
  x=$((54 + i * 11))
  fc+=(-fill "$green" -stroke none -draw "rectangle $x,52 $((x + 6)),158")
done
fc+=(-fill none -stroke "$ink" -strokewidth 3 -draw "line 38,40 38,22" -draw "line 38,22 80,22"
     -draw "line 162,40 162,22" -draw "line 162,22 120,22"
     -stroke "$red" -strokewidth 4 -draw "line 84,22 116,22"
     -stroke none -fill "$ink" "${fontarg[@]}" -pointsize 24 -gravity south -annotate +0+2 "FC"
     $(fit 120x100))  # l_fc_img: at most 120 x 100
png "Fc.png" "${fc[@]}"

# Light buttons: a bulb switched on (warm, with rays) and off (grey outline).
png "Img_Lights_On.png" -size 70x60 xc:none \
  -fill 'rgb(255,210,60)' -stroke 'rgb(255,235,140)' -strokewidth 2 -draw "circle 35,24 35,8" \
  -fill 'rgb(170,170,170)' -stroke none -draw "rectangle 28,38 42,50" \
  -fill 'rgb(120,120,120)' -draw "rectangle 30,51 40,54" \
  -stroke 'rgb(255,210,60)' -strokewidth 3 \
  -draw "stroke-linecap round line 8,24 14,24" -draw "stroke-linecap round line 56,24 62,24" \
  -draw "stroke-linecap round line 14,6 18,10" -draw "stroke-linecap round line 56,6 52,10"
png "Img_Lights_Off.png" -size 70x60 xc:none \
  -fill 'rgb(45,45,45)' -stroke 'rgb(140,140,140)' -strokewidth 2 -draw "circle 35,24 35,8" \
  -fill 'rgb(110,110,110)' -stroke none -draw "rectangle 28,38 42,50" \
  -fill 'rgb(80,80,80)' -draw "rectangle 30,51 40,54"

# Company wordmark for the header bar.
jpeg "quorinvael_log.jpeg" -size 480x60 "xc:$panel" \
  -fill "$red" -stroke none -draw "circle 30,30 30,8" \
  -fill none -stroke white -strokewidth 5 -draw "circle 30,30 30,18" -draw "line 36,36 46,46" \
  -stroke none -fill white "${fontarg[@]}" -pointsize 34 -gravity west -annotate +64+0 "QUORINVALE"

# Window icon: the "Q" mark on a dark square.
jpeg "Quorinvale_Logo.jpeg" -size 256x256 "xc:$panel" \
  -fill "$red" -stroke none -draw "roundrectangle 8,8 247,247 40,40" \
  -fill none -stroke white -strokewidth 22 -draw "circle 128,124 128,54" \
  -draw "stroke-linecap round line 150,148 200,198"

# Status display backgrounds: dark enough for white text on top.
png "status_display_background_on.png" -size 800x600 'gradient:rgb(14,42,24)-rgb(8,14,10)' \
  -fill none -stroke 'rgba(30,225,0,0.10)' -strokewidth 28 \
  -draw "arc 250,150 550,450 -58,238" -draw "stroke-linecap round line 400,120 400,280"
png "status_display_background_off.png" -size 800x600 'gradient:rgb(34,34,38)-rgb(16,16,18)' \
  -fill none -stroke 'rgba(255,255,255,0.06)' -strokewidth 28 \
  -draw "arc 250,150 550,450 -58,238" -draw "stroke-linecap round line 400,120 400,280"

echo "Images written to $out/"

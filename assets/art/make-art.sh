#!/bin/bash
# Regenerates the bitmaps the program embeds (assets/*.bmp) from the SVG drawings
# beside this script.  Run from anywhere:  bash assets/art/make-art.sh
#
# Needs rsvg-convert (Debian package librsvg2-bin) and Debian's ImageMagick 6
# (package imagemagick, called by full path so that no other "convert" on PATH
# gets in the way).  The output is deterministic: the same SVGs and the same
# tools always give byte-identical BMP files.
set -euo pipefail

art_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out_dir=$(dirname "$art_dir")
IM=/usr/bin/convert
RSVG=$(command -v rsvg-convert) || {
  echo "make-art.sh: rsvg-convert not found (apt-get install librsvg2-bin)" >&2
  exit 1
}
[ -x "$IM" ] || {
  echo "make-art.sh: $IM not found (apt-get install imagemagick)" >&2
  exit 1
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Ground of the griffin picture (it must merge with the window colour) and the
# griffin's pale red.  Both are put into the palette verbatim, so they survive
# the colour reduction exactly.
GROUND='#e2e2e2'
PALE_RED='#e4babb'

# The 16 colours of the classic VGA palette, used for both 4-bit icons.
vga16() {
  "$IM" xc:'#000000' xc:'#800000' xc:'#008000' xc:'#808000' \
        xc:'#000080' xc:'#800080' xc:'#008080' xc:'#c0c0c0' \
        xc:'#808080' xc:'#ff0000' xc:'#00ff00' xc:'#ffff00' \
        xc:'#0000ff' xc:'#ff00ff' xc:'#00ffff' xc:'#ffffff' \
        +append "$1"
}

# check_bmp FILE WIDTH HEIGHT BPP: fail loudly if ImageMagick ever chooses a
# different layout (it picks the bit depth from the number of colours used).
check_bmp() {
  local f=$1 w h bpp comp
  w=$(od -An -tu4 -j18 -N4 "$f" | tr -d ' ')
  h=$(od -An -tu4 -j22 -N4 "$f" | tr -d ' ')
  bpp=$(od -An -tu2 -j28 -N2 "$f" | tr -d ' ')
  comp=$(od -An -tu4 -j30 -N4 "$f" | tr -d ' ')
  if [ "$(head -c2 "$f")" != BM ] || [ "$w" != "$2" ] || [ "$h" != "$3" ] ||
     [ "$bpp" != "$4" ] || [ "$comp" != 0 ]; then
    echo "make-art.sh: $f is ${w}x${h}, $bpp bpp, compression $comp;" \
         "wanted $2x$3, $4 bpp, uncompressed" >&2
    exit 1
  fi
  echo "wrote $f (${w}x${h}, $bpp bpp)"
}

# --- griffin.bmp: 142 x 170, 8 bits per pixel, at most 256 colours ----------
# griffin@2x.bmp is the same drawing at twice the size, for screens of high
# density.
griffin_bmp() {
  local width=$1 height=$2 out=$3
  "$RSVG" --width "$width" --height "$height" "$art_dir/griffin.svg" -o "$tmp/griffin.png"
  "$IM" "$tmp/griffin.png" -background "$GROUND" -alpha remove -alpha off \
        +dither -colors 254 -unique-colors "$tmp/griffin-reduced.png"
  "$IM" "$tmp/griffin-reduced.png" xc:"$GROUND" xc:"$PALE_RED" +append "$tmp/griffin-palette.png"
  "$IM" "$tmp/griffin.png" -background "$GROUND" -alpha remove -alpha off \
        +dither -remap "$tmp/griffin-palette.png" \
        -strip -type Palette -compress none BMP3:"$out"
  check_bmp "$out" "$width" "$height" 8
}
griffin_bmp 142 170 "$out_dir/griffin.bmp"
griffin_bmp 284 340 "$out_dir/griffin@2x.bmp"

# --- the two 32 x 32 icons: 4 bits per pixel, 16-colour palette -------------
vga16 "$tmp/vga16.png"
for icon in griffin-icon app-icon; do
  "$RSVG" --width 32 --height 32 "$art_dir/$icon.svg" -o "$tmp/$icon.png"
  "$IM" "$tmp/$icon.png" -background white -alpha remove -alpha off \
        +dither -remap "$tmp/vga16.png" \
        -strip -type Palette -compress none BMP3:"$out_dir/$icon.bmp"
  check_bmp "$out_dir/$icon.bmp" 32 32 4
done

# --- installer-wizard.bmp: 164 x 314, 24 bits per pixel ---------------------
# The picture of the installer's welcome and finish pages: the field with the
# program's shield (the icon's drawing) set on it.
"$RSVG" --width 164 --height 314 "$art_dir/installer-wizard.svg" -o "$tmp/wizard-field.png"
"$RSVG" --width 136 --height 136 "$out_dir/../packaging/icons/org.gryphonet.Gryphonet.svg" \
  -o "$tmp/wizard-shield.png"
"$IM" "$tmp/wizard-field.png" "$tmp/wizard-shield.png" -geometry +14+34 -composite \
      -alpha off -strip -type TrueColor -compress none BMP3:"$out_dir/installer-wizard.bmp"
check_bmp "$out_dir/installer-wizard.bmp" 164 314 24

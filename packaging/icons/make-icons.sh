#!/usr/bin/env bash
# Regenerates the theme icons in hicolor/ from the SVG drawings beside this script.
# Run from anywhere:  bash packaging/icons/make-icons.sh
#
#   16, 22, 24, 32 px   pixel/org.gryphonet.Gryphonet-N.svg: pixel art, whose paths are
#                       first redrawn from the pixel map in its comment (pixelmap.py)
#   48 ... 256 px       org.gryphonet.Gryphonet.svg: the griffin drawing on a shield,
#                       which is also installed as the scalable icon
#
# Needs rsvg-convert (Debian package librsvg2-bin) and Debian's /usr/bin/python3. The
# generated PNGs are committed, so building and installing never need either. The
# output is deterministic: the same drawings and tools give byte-identical files.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
RSVG=$(command -v rsvg-convert) || {
  echo "make-icons.sh: rsvg-convert not found (apt-get install librsvg2-bin)" >&2
  exit 1
}
PY=/usr/bin/python3
name=org.gryphonet.Gryphonet

# png_size FILE: "WIDTHxHEIGHT" from the PNG's IHDR chunk.
png_size() {
  "$PY" -c 'import struct, sys
d = open(sys.argv[1], "rb").read(24)
assert d[:8] == b"\x89PNG\r\n\x1a\n" and d[12:16] == b"IHDR", "not a PNG"
print("%dx%d" % struct.unpack(">II", d[16:24]))' "$1"
}

render() {  # render SVG SIZE
  local out="$here/hicolor/$2x$2/apps/$name.png"
  mkdir -p "$(dirname "$out")"
  "$RSVG" --width "$2" --height "$2" "$1" -o "$out"
  local got
  got=$(png_size "$out")
  if [ "$got" != "$2x$2" ]; then
    echo "make-icons.sh: $out is $got, wanted $2x$2" >&2
    exit 1
  fi
  echo "wrote ${out#"$here"/} ($got)"
}

"$PY" "$here/pixelmap.py" "$here"/pixel/$name-*.svg
for size in 16 22 24 32; do
  render "$here/pixel/$name-$size.svg" "$size"
done
for size in 48 64 128 256; do
  render "$here/$name.svg" "$size"
done

#!/usr/bin/python3
"""Wraps a Windows bitmap (BMP, up to 256 colours, at most 256 x 256) into an icon file
(ICO) of one image with no transparent pixels: bmp_to_ico.py IN.bmp OUT.ico"""

import struct
import sys


def main(source, target):
    data = open(source, "rb").read()
    if data[:2] != b"BM":
        sys.exit(f"{source}: not a BMP file")
    offset = struct.unpack_from("<I", data, 10)[0]
    dib = bytearray(data[14:])
    header_size, width, height, _, bits = struct.unpack_from("<IiiHH", dib, 0)
    if header_size != 40 or bits > 8 or not (0 < width <= 256 and 0 < height <= 256):
        sys.exit(f"{source}: want a bottom-up BITMAPINFOHEADER bitmap of at most 8 bits")
    # An icon's bitmap is as high as its colour rows and its mask rows together.
    struct.pack_into("<i", dib, 8, height * 2)
    colours = struct.unpack_from("<I", dib, 32)[0] or 1 << bits
    mask_row = (width + 31) // 32 * 4
    pixels = dib[: offset - 14 + ((width * bits + 31) // 32 * 4) * height]
    image = bytes(pixels) + bytes(mask_row * height)  # mask all zero: every pixel opaque
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, colours % 256, 0, 1, bits,
                        len(image), 6 + 16)
    with open(target, "wb") as out:
        out.write(struct.pack("<HHH", 0, 1, 1) + entry + image)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])

#!/usr/bin/env python3
"""Wraps the 32 x 32 icon bitmaps (assets/*-icon.bmp) as Windows icon files
(assets/*-icon.ico) for the Windows programs' resources.

Run from anywhere:  python3 assets/art/make-icons.py

An icon image is the bitmap itself without its file header, with the height
doubled to cover the AND mask that follows the pixels; the mask is all zero,
so every pixel is opaque, as the design asks. The output is deterministic.
"""
import pathlib
import struct

ASSETS = pathlib.Path(__file__).resolve().parent.parent


def icon_from_bmp(bmp: bytes) -> bytes:
    if bmp[:2] != b"BM":
        raise SystemExit("not a BMP")
    header_size, width, height, planes, bpp, compression = struct.unpack_from("<IiiHHI", bmp, 14)
    if header_size != 40 or compression != 0 or height <= 0:
        raise SystemExit("want a bottom-up, uncompressed BMP with a 40-byte header")
    colors = struct.unpack_from("<I", bmp, 46)[0] or (1 << bpp if bpp <= 8 else 0)
    info = bytearray(bmp[14:54])
    struct.pack_into("<i", info, 8, height * 2)  # pixels and mask
    struct.pack_into("<I", info, 20, 0)  # image size: may be left 0 for BI_RGB
    palette = bmp[54:54 + 4 * colors]
    offset = struct.unpack_from("<I", bmp, 10)[0]
    stride = (width * bpp + 31) // 32 * 4
    pixels = bmp[offset:offset + stride * height]
    mask = bytes((width + 31) // 32 * 4 * height)
    image = bytes(info) + palette + pixels + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, colors % 256, 0, planes, bpp,
                        len(image), 6 + 16)
    return directory + entry + image


for name in ("griffin-icon", "app-icon"):
    source = ASSETS / f"{name}.bmp"
    target = ASSETS / f"{name}.ico"
    target.write_bytes(icon_from_bmp(source.read_bytes()))
    print(f"wrote {target}")

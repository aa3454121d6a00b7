#!/usr/bin/env python3
"""Makes the Windows icon files of the programs' resources from our SVG drawings, each
size drawn for itself, none scaled from another:

  assets/program-icon.ico       the program file's and the installer's icon: 16, 20, 24,
                                32, 40, 48, 64 and 256 px, 32-bit with alpha (256 px as
                                PNG); 16, 24 and 32 px from the pixel art in
                                packaging/icons/pixel/, the rest from the griffin on its
                                shield, packaging/icons/org.gryphonet.Gryphonet.svg
  assets/griffin-icon.ico       the window icon: the 32 x 32 16-colour bitmap
                                (griffin-icon.bmp) and its 16 x 16 redrawing
                                (art/griffin-icon-16.svg) for the caption
  assets/app-icon.ico           the same for the generic program icon (app-icon.bmp,
                                art/app-icon-16.svg)

Run from anywhere:  /usr/bin/python3 assets/art/make-icons.py
Needs rsvg-convert (Debian package librsvg2-bin). The 16-colour images keep every pixel
opaque (an all-zero mask), as the design asks. The output is deterministic.
"""
import pathlib
import struct
import subprocess
import tempfile
import zlib

ASSETS = pathlib.Path(__file__).resolve().parent.parent
ICONS = ASSETS.parent / "packaging" / "icons"
PROGRAM_ICON = {
    16: ICONS / "pixel" / "org.gryphonet.Gryphonet-16.svg",
    20: ICONS / "org.gryphonet.Gryphonet.svg",
    24: ICONS / "pixel" / "org.gryphonet.Gryphonet-24.svg",
    32: ICONS / "pixel" / "org.gryphonet.Gryphonet-32.svg",
    40: ICONS / "org.gryphonet.Gryphonet.svg",
    48: ICONS / "org.gryphonet.Gryphonet.svg",
    64: ICONS / "org.gryphonet.Gryphonet.svg",
    256: ICONS / "org.gryphonet.Gryphonet.svg",
}


def render(svg, size):
    """The drawing rendered at size x size: the PNG file's bytes."""
    with tempfile.TemporaryDirectory() as tmp:
        out = pathlib.Path(tmp) / "icon.png"
        subprocess.run(["rsvg-convert", "--width", str(size), "--height", str(size), str(svg),
                        "-o", str(out)], check=True)
        return out.read_bytes()


def rgba_rows(png):
    """The RGBA rows of an 8-bit RGB or RGBA, non-interlaced PNG (what rsvg-convert writes)."""
    if png[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("not a PNG")
    pos, data, header = 8, b"", None
    while pos < len(png):
        length, kind = struct.unpack_from(">I4s", png, pos)
        body = png[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            data += body
        pos += 12 + length
    width, height, depth, color, _, _, interlace = header
    if depth != 8 or color not in (2, 6) or interlace:
        raise SystemExit("want an 8-bit RGB or RGBA PNG without interlacing")
    n = 4 if color == 6 else 3
    raw, stride, rows, previous = zlib.decompress(data), width * n, [], bytes(width * n)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - n] if x >= n else 0
            up, corner = previous[x], previous[x - n] if x >= n else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                near = min((abs(p - left), 0, left), (abs(p - up), 1, up), (abs(p - corner), 2, corner))
                line[x] = (line[x] + near[2]) & 255
        previous = line
        if n == 3:
            line = b"".join(bytes(line[i:i + 3]) + b"\xff" for i in range(0, stride, 3))
        rows.append(bytes(line))
    return width, height, rows


def mask(width, height, transparent):
    """The AND mask, bottom-up: a set bit where transparent(x, y)."""
    stride = (width + 31) // 32 * 4
    out = bytearray()
    for y in reversed(range(height)):
        line = bytearray(stride)
        for x in range(width):
            if transparent(x, y):
                line[x // 8] |= 0x80 >> (x % 8)
        out += line
    return bytes(out)


def info(width, height, bpp, colors=0):
    return struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, bpp, 0, 0, 0, 0, colors, 0)


def true_color_image(png):
    """A 32-bit image with alpha, and the mask of its clear pixels."""
    width, height, rows = rgba_rows(png)
    pixels = b"".join(bytes(b for i in range(0, len(row), 4)
                            for b in (row[i + 2], row[i + 1], row[i], row[i + 3]))
                      for row in reversed(rows))
    return width, 32, 0, info(width, height, 32) + pixels + mask(
        width, height, lambda x, y: rows[y][x * 4 + 3] == 0)


def palette_image(png, palette):
    """A 4-bit image in the 16-colour palette (each pixel's colour exactly), opaque."""
    width, height, rows = rgba_rows(png)
    colors = [(palette[i + 2], palette[i + 1], palette[i]) for i in range(0, len(palette), 4)]
    stride = (width * 4 + 31) // 32 * 4
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x in range(width):
            rgb = tuple(row[x * 4:x * 4 + 3])
            if rgb not in colors:
                raise SystemExit(f"colour {rgb} is not in the 16-colour palette")
            line[x // 2] |= colors.index(rgb) << (0 if x % 2 else 4)
        pixels += line
    return width, 4, 16, info(width, height, 4, 16) + palette + bytes(pixels) + mask(
        width, height, lambda x, y: False)


def bmp_image(bmp):
    """The bitmap itself without its file header, as an opaque icon image; and its palette."""
    if bmp[:2] != b"BM":
        raise SystemExit("not a BMP")
    header_size, width, height, planes, bpp, compression = struct.unpack_from("<IiiHHI", bmp, 14)
    if header_size != 40 or compression != 0 or height <= 0:
        raise SystemExit("want a bottom-up, uncompressed BMP with a 40-byte header")
    colors = struct.unpack_from("<I", bmp, 46)[0] or (1 << bpp if bpp <= 8 else 0)
    palette = bmp[54:54 + 4 * colors]
    offset = struct.unpack_from("<I", bmp, 10)[0]
    stride = (width * bpp + 31) // 32 * 4
    pixels = bmp[offset:offset + stride * height]
    image = info(width, height, bpp, colors) + palette + pixels + mask(width, height, lambda x, y: False)
    return (width, bpp, colors, image), palette


def icon_file(images):
    """images: (size, bits per pixel, palette size, image bytes), in the file's order."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, bpp, colors, image in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, colors % 256, 0, 1, bpp,
                           len(image), offset)
        offset += len(image)
    return out + b"".join(image for *_, image in images)


def write(name, images):
    target = ASSETS / name
    target.write_bytes(icon_file(images))
    print(f"wrote {target}: {', '.join(f'{s} px {b}-bit' for s, b, *_ in images)}")


program = [true_color_image(render(svg, size)) for size, svg in PROGRAM_ICON.items() if size < 256]
program.append((256, 32, 0, render(PROGRAM_ICON[256], 256)))
write("program-icon.ico", program)
for name in ("griffin-icon", "app-icon"):
    big, palette = bmp_image((ASSETS / f"{name}.bmp").read_bytes())
    small = palette_image(render(ASSETS / "art" / f"{name}-16.svg", 16), palette)
    write(f"{name}.ico", [big, small])

#!/usr/bin/python3
"""Lists the icon groups of Windows programs and installers (wrestool, Debian's icoutils)
with every image's size, depth and format, and checks them: the first group, the one
Explorer, the Start menu and the task bar show, holds 16, 20, 24, 32, 40, 48, 64 and
256 px images, 32-bit with alpha, the 256 px one as PNG; in a program, each window icon
group holds its 32 x 32 16-colour image and a 16 x 16 one for the caption.

Usage: check-icons.py [--program FILE.exe]... [--installer FILE.exe]...
"""
import argparse
import re
import struct
import subprocess
import sys

EVERY_SIZE = [16, 20, 24, 32, 40, 48, 64, 256]
WINDOW_ICONS = ("APP_ICON_BMP", "GRIFFIN_ICON_BMP")


def groups(path):
    listed = subprocess.run(["wrestool", "-l", "--type=14", path], check=True,
                            capture_output=True, text=True).stdout
    return re.findall(r"--name='?([^' \]]+)'?", listed)


def images(path, name):
    """(width, bits per pixel, 'png' or 'dib') of each image of the group, in order."""
    ico = subprocess.run(["wrestool", "-x", "--type=14", f"--name={name}", path], check=True,
                         capture_output=True).stdout
    reserved, kind, count = struct.unpack_from("<HHH", ico)
    if reserved != 0 or kind != 1:
        raise SystemExit(f"{path}: group {name} is no icon")
    out = []
    for i in range(count):
        width, _, _, _, _, bpp, size, offset = struct.unpack_from("<BBBBHHII", ico, 6 + 16 * i)
        data = ico[offset:offset + size]
        if data[:8] == b"\x89PNG\r\n\x1a\n":
            out.append((struct.unpack(">I", data[16:20])[0], 32, "png"))
        else:
            out.append((width or 256, struct.unpack_from("<H", data, 14)[0], "dib"))
    return out


def expect_every_size(path, name, found, problems):
    sizes = sorted(w for w, _, _ in found)
    if sizes != EVERY_SIZE:
        problems.append(f"{path}: {name} has {sizes}, not {EVERY_SIZE}")
    for width, bpp, kind in found:
        if bpp != 32 or kind != ("png" if width == 256 else "dib"):
            problems.append(f"{path}: {name}'s {width} px image is {bpp}-bit {kind}")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--program", action="append", default=[])
    p.add_argument("--installer", action="append", default=[])
    args = p.parse_args()
    problems = []
    for path in args.program + args.installer:
        names = groups(path)
        if not names:
            problems.append(f"{path}: no icon group")
            continue
        for name in names:
            found = images(path, name)
            print(f"{path}: {name}: " + ", ".join(f"{w}x{w} {b}-bit {k}" for w, b, k in found))
        expect_every_size(path, names[0], images(path, names[0]), problems)
        if path in args.program:
            for name in WINDOW_ICONS:
                found = images(path, name) if name in names else []
                if sorted(found) != [(16, 4, "dib"), (32, 4, "dib")]:
                    problems.append(f"{path}: window icon {name} is {found}")
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Redraws pixel-art SVG icons from the pixel map kept in their own comment.

    /usr/bin/python3 pixelmap.py FILE.svg...

Each FILE.svg holds one comment with a colour legend line and the map:

    colours: . none  # #e4babb  o #8a3a3c
    ..o#o..
    ...

Every row of the map is as long as the icon is wide and there is one row per pixel
line. The script keeps everything up to the end of that comment and writes, after it,
one path per colour made of the runs of that colour in each row, then closes the
SVG. Running it twice gives the same file.
"""

import re
import sys

LEGEND = re.compile(r"^\s*colours:\s*(.*)$", re.M)
PAIR = re.compile(r"(\S)\s+(none|#[0-9a-fA-F]{6})")


def redraw(path):
    text = open(path, encoding="utf-8").read()
    size = re.search(r'<svg\b[^>]*\bwidth="(\d+)"[^>]*\bheight="(\d+)"', text)
    if not size:
        raise SystemExit(f"{path}: no width and height on <svg>")
    width, height = int(size.group(1)), int(size.group(2))
    start, end = text.find("<!--"), text.find("-->")
    if start < 0 or end < 0:
        raise SystemExit(f"{path}: no comment with a pixel map")
    comment = text[start:end]
    legend = LEGEND.search(comment)
    if not legend:
        raise SystemExit(f"{path}: the comment has no 'colours:' line")
    colours = dict(PAIR.findall(legend.group(1)))
    rows = [line.strip() for line in comment[legend.end():].splitlines()]
    rows = [row for row in rows if row]
    if len(rows) != height or any(len(row) != width for row in rows):
        raise SystemExit(f"{path}: the map is not {width} x {height}")
    unknown = set("".join(rows)) - set(colours)
    if unknown:
        raise SystemExit(f"{path}: letters {''.join(sorted(unknown))} are not in the legend")

    paths = []
    for letter, colour in colours.items():
        if colour == "none":
            continue
        runs = []
        for y, row in enumerate(rows):
            for match in re.finditer(re.escape(letter) + "+", row):
                runs.append(f"M{match.start()},{y}h{len(match.group())}v1h-{len(match.group())}z")
        if not runs:
            continue
        lines = [" ".join(runs[i:i + 8]) for i in range(0, len(runs), 8)]
        body = "\n    ".join(lines)
        paths.append(f'  <path fill="{colour.lower()}" d="\n    {body}"/>')
    drawing = text[:end + 3] + "\n" + "\n".join(paths) + "\n</svg>\n"
    if drawing != text:
        open(path, "w", encoding="utf-8").write(drawing)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    for name in sys.argv[1:]:
        redraw(name)

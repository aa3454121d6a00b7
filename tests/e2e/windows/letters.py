#!/usr/bin/python3
"""Every text of both windows drawn as letters, not boxes, whatever the locale of the
session (WINE_SESSION_LANG; Wine takes the ANSI code page from it, and the read-back
confirms it): the crossword window after a check, then the clue window shown.

A text's box is its control's client area (a button's inside its edges) or its window's
caption bar; its ink, the pixels far from the box's commonest colour. A font without
Cyrillic draws each Russian letter as a solid blob that fills its bounding box (Wine's
bitmap "MS Sans Serif" of code page 1252 a bar 2 pixels wide and 9 tall): a connected
blob of ink at least 2 pixels wide and 6 tall with no pixel of its bounding box left out
is such a box. A letter's stroke apart from the rest of it can be one too (the bar of
"ы" in a bold face), so a text is drawn in boxes where over a third of its blobs are;
every text must show ink, and none be drawn in boxes.

Usage: letters.py --session DIR --readback readback.exe PROGRAM.exe
"""

import json
import os
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wine_e2e as e2e  # noqa: E402
from wine_e2e import expect  # noqa: E402

CODE_PAGES = {"ru_RU.UTF-8": 1251, "en_US.UTF-8": 1252, "ja_JP.UTF-8": 932}
RESULT = "Вы правильно ввели 1 слов. Ваша оценка - плохо"  # Down 1 alone
ACROSS_1 = e2e.word_squares("across", 1)
INK = 64  # luma difference from the box's ground
BOX_WIDTH, BOX_HEIGHT = 2, 6  # the least blob taken for a box


def pixels(path):
    """(width, height, rows of (r, g, b)) of a screenshot."""
    data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True,
                          capture_output=True).stdout
    magic, width, height, top, body = data.split(maxsplit=4)
    expect(magic == b"P6" and top == b"255", f"{path}: not an 8-bit PPM")
    width, height = int(width), int(height)
    return width, height, [[tuple(body[(y * width + x) * 3:(y * width + x) * 3 + 3])
                            for x in range(width)] for y in range(height)]


def luma(rgb):
    return (299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2]) // 1000


def blobs(image, box):
    """The connected blobs (8-neighbours) of ink in box (x, y, width, height), each as
    (width, height, pixel count)."""
    _, _, rows = image
    x0, y0, w, h = box
    colours = {}
    for y in range(y0, y0 + h):
        for x in range(x0, x0 + w):
            colours[rows[y][x]] = colours.get(rows[y][x], 0) + 1
    ground = luma(max(colours, key=colours.get))
    ink = {(x, y) for y in range(y0, y0 + h) for x in range(x0, x0 + w)
           if abs(luma(rows[y][x]) - ground) > INK}
    found = []
    while ink:
        todo = [ink.pop()]
        blob = []
        while todo:
            x, y = todo.pop()
            blob.append((x, y))
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    if (x + dx, y + dy) in ink:
                        ink.remove((x + dx, y + dy))
                        todo.append((x + dx, y + dy))
        xs, ys = [p[0] for p in blob], [p[1] for p in blob]
        found.append((max(xs) - min(xs) + 1, max(ys) - min(ys) + 1, len(blob)))
    return found


def text_boxes(window):
    """(what, box on the screen) of every text the window shows."""
    boxes = []
    frame, client = window["frame"], window["client"]
    # The caption, between the window's icon and its buttons.
    boxes.append((f"the caption {window['caption']!r}",
                  (frame["x"] + 22, frame["y"] + 3,
                   client["x"] + client["width"] - 60 - (frame["x"] + 22),
                   client["y"] - 2 - (frame["y"] + 3))))
    for c in window["controls"]:
        # A picture's text is the number of its resource.
        if not c["visible"] or not c["text"].strip() or c["text"].startswith("\uffff"):
            continue
        box = c["client"]
        inset = 3 if e2e.is_button(c) else 0  # a button's edges are drawn in it
        boxes.append((e2e.describe(c), (box["x"] + inset, box["y"] + inset,
                                        box["width"] - 2 * inset, box["height"] - 2 * inset)))
    return boxes


def faults(s, caption, shot):
    """What in the window does not draw as letters, from a screenshot of its frame."""
    window = s.window(caption)
    image = pixels(shot)
    frame = window["frame"]
    found = []
    for what, (x, y, w, h) in text_boxes(window):
        # In the shot's own pixels: it is the frame alone.
        x, y = x - frame["x"], y - frame["y"]
        expect(0 <= x and 0 <= y and x + w <= image[0] and y + h <= image[1] and w > 0 < h,
               f"the text box of {what} is outside the shot of {caption!r}")
        ink = blobs(image, (x, y, w, h))
        boxes = [b for b in ink if b[0] >= BOX_WIDTH and b[1] >= BOX_HEIGHT and b[2] == b[0] * b[1]]
        if not ink:
            found.append(f"{what}: nothing drawn")
        elif 3 * len(boxes) > len(ink):
            found.append(f"{what}: {len(boxes)} boxes of {len(ink)} blobs, e.g. "
                         f"{boxes[0][0]} x {boxes[0][1]}")
    return found


def main(s):
    lang = s.env["LANG"]
    edition = e2e.linux_e2e.edition_of(s.program)
    s.scenario = f"letters-{lang.split('.')[0]}-{edition}"
    acp = json.loads(s.readback("--exe", "none"))["acp"]
    expect(acp == CODE_PAGES[lang], f"the code page under {lang} is {acp}")

    s.start()
    s.wait_focus_on_cell(e2e.PROGRAM_TITLE, e2e.EDIT1)
    # A right word written back and a wrong one emptied by the check.
    s.type_text("герольд")
    s.click_cell(e2e.PROGRAM_TITLE, ACROSS_1[0])
    s.key("End", "shift+Home")
    s.type_text("ъ")
    s.wait_grid(e2e.PROGRAM_TITLE, {ACROSS_1[0]: "Ъ"}, "Ъ in Across 1")
    s.click_button(e2e.PROGRAM_TITLE, "Проверить")
    want = {**dict(zip(e2e.word_squares("down", 1), "ГЕРОЛЬД")), ACROSS_1[0]: ""}
    s.wait_grid(e2e.PROGRAM_TITLE, want, "the grid after the check")
    if edition == "full":
        s.wait_for(lambda: any(c["text"] == RESULT for c in s.window(e2e.PROGRAM_TITLE)["controls"]),
                   f"the result {RESULT!r}")
    found = faults(s, e2e.PROGRAM_TITLE, s.screenshot("crossword", e2e.PROGRAM_TITLE))

    s.click_button(e2e.PROGRAM_TITLE, "Задания")
    s.wait_focus_on_button(e2e.CLUE_TITLE, "Кроссворд")
    found += faults(s, e2e.CLUE_TITLE, s.screenshot("clues", e2e.CLUE_TITLE))
    expect(not found, f"under {lang} (code page {acp}) not drawn as letters:\n  "
           + "\n  ".join(found))

    s.close_win32(e2e.PROGRAM_TITLE)
    expect(s.wait_exit() == 0, "exit code 0")


if __name__ == "__main__":
    e2e.run(main)

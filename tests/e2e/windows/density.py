#!/usr/bin/python3
"""Both windows at a screen density (--dpi, Wine's LogPixels): every place and size
scaled by one factor, the text in the cells and the result line, and screenshots of
both windows to look at.

Usage: density.py --session DIR --readback readback.exe --dpi 144 Gryphonet.exe
"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wine_e2e as e2e  # noqa: E402
from wine_e2e import expect  # noqa: E402

RESULT = "Вы правильно ввели 1 слов. Ваша оценка - плохо"  # Down 1 alone
CROSSWORD = [("button", (136, 8, 113, 25), "Проверить"), ("button", (256, 8, 105, 25), "Задания")]
CLUES = [("button", (8, 8, 129, 25), "Кроссворд"), ("edit", (8, 48, 657, 153), None),
         ("edit", (8, 232, 657, 153), None)]


def near(got, want, scale):
    """Whether a place or size at this screen is the design's, scaled (to the pixel)."""
    return all(abs(g - w * scale) <= 1.0 for g, w in zip(got, want))


def box(control):
    p = control["place"]
    return p["x"], p["y"], p["width"], p["height"]


def check_controls(window, layout, scale):
    for kind, designed, text in layout:
        hits = [c for c in window["controls"] if c["class"].lower() == kind
                and (text is None or c["text"] == text) and near(box(c), designed, scale)]
        expect(len(hits) == 1, f"{window['caption']!r}: no {kind} {text!r} at {designed} "
               f"scaled by {scale:.3f}; it has {[(c['class'], box(c)) for c in window['controls']]}")


def main(s):
    form = s.start()
    s.wait_focus_on_cell(e2e.PROGRAM_TITLE, e2e.EDIT1)
    form = s.window(e2e.PROGRAM_TITLE)
    scale = s.scale(form)
    print(f"{s.dpi} dpi: layout scale {scale:.3f}; crossword frame {form['frame']}, "
          f"client {form['client']}")
    if s.dpi == 96:
        expect(scale == 1.0, f"scale {scale} at 96 dpi")
        expect((form["frame"]["width"], form["frame"]["height"]) == (485, 559),
               f"outer size {form['frame']}")
    else:
        # The font grows with the density, the layout with the font's text height.
        expect(abs(scale - s.dpi / 96) <= 0.25 * s.dpi / 96, f"scale {scale} at {s.dpi} dpi")

    cells = e2e.cells(form, scale)
    expect(len(cells) == 107, f"{len(cells)} cells found at scaled squares")
    for sq, c in cells.items():
        tall = sq in (e2e.EDIT1, (8, 8))
        want = (*e2e.square_place(sq), 17, 17 if tall else 16)
        expect(near(box(c), want, scale), f"the cell at {sq} is at {box(c)}, not {want} scaled")
    check_controls(form, CROSSWORD, scale)

    s.type_text("герольд")
    s.click_button(e2e.PROGRAM_TITLE, "Проверить")
    form = s.wait_for(lambda: (lambda f: f if any(c["text"] == RESULT for c in f["controls"])
                               else None)(s.window(e2e.PROGRAM_TITLE)), f"the result {RESULT!r}")
    mark = [c for c in form["controls"] if c["text"] == RESULT][0]
    expect(near(box(mark)[:2], (128, 480), scale), f"the result line at {box(mark)}")
    letters = e2e.grid(form, scale)
    expect([letters[sq] for sq in e2e.word_squares("down", 1)] == list("ГЕРОЛЬД"),
           "Down 1 after the check")
    s.screenshot(f"{s.dpi}dpi-crossword", e2e.PROGRAM_TITLE)

    s.click_button(e2e.PROGRAM_TITLE, "Задания")
    clues, _ = s.wait_focus_on_button(e2e.CLUE_TITLE, "Кроссворд")
    check_controls(clues, CLUES, scale)
    print(f"clue frame {clues['frame']}, client {clues['client']}")
    s.screenshot(f"{s.dpi}dpi-clues", e2e.CLUE_TITLE)

    s.close_x(e2e.PROGRAM_TITLE)
    expect(s.wait_exit() == 0, "exit code 0")


if __name__ == "__main__":
    e2e.run(main)

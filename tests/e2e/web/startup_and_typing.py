#!/usr/bin/python3
"""Start-up of the page, lower-case Cyrillic typed in capitals with the focus moving by itself,
the Tab order around the check button.

Usage: startup_and_typing.py PAGE-FOLDER (build/web/Gryphonet)
"""

import os
import sys

sys.dont_write_bytecode = True  # nothing written next to the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gryphonet_web_e2e as e2e  # noqa: E402
from gryphonet_web_e2e import expect  # noqa: E402

LAST_OF_DOWN_1 = "По горизонтали 3, буква 7 из 7; по вертикали 1, буква 7 из 7"
CHECK, CLUES = "Проверить", "Задания"

# From the last cell of Down 1: the key pressed and where the focus goes.
TAB_ORDER = [
    ("Tab", CHECK),
    ("Tab", "По горизонтали 1, буква 2 из 4"),
    ("shift+Tab", CHECK),
]


def main(p):
    # Only the crossword panel is shown, and the first cell has the focus.
    shown = [panel["title"] for panel in p.panels()]
    expect(shown == [e2e.PROGRAM_TITLE], f"panels shown at start: {shown}")
    expect(p.active_panels() == [e2e.PROGRAM_TITLE], f"active panels: {p.active_panels()}")
    expect(p.driver.title == e2e.PROGRAM_TITLE, f"the page's title is {p.driver.title!r}")
    p.wait_focus(e2e.FIRST_CELL)
    expect(p.focused()["control"] == "Edit1", f"the focus is on {p.focused()['control']}, not Edit1")
    at = p.js("return __e2e.panelRect(arguments[0]);", e2e.PROGRAM_TITLE)
    expect((at["x"], at["y"], at["width"], at["height"]) == (136, 130, 485, 559),
           f"the crossword panel is {at}, not 485 x 559 at 136, 130")

    # Every letter square has its cell at its place, named after its place in its words.
    cells = p.cells()
    expect(len(cells) == 107, f"{len(cells)} cells, not 107")
    missing = sorted({e2e.cell_name(sq) for sq in e2e.solution()} - set(cells))
    expect(not missing, f"no cells named {missing}")
    expect(not any(cells.values()), f"cells not empty at start: {[n for n, v in cells.items() if v]}")
    for column, row in [(12, 0), (10, 1), (0, 24), (4, 26)]:
        x, y, w, h = p.box(e2e.PROGRAM_TITLE, "input", e2e.cell_name((column, row)))
        expect((x, y) == (e2e.GRID_X + e2e.SQUARE * column, e2e.GRID_Y + e2e.SQUARE * row)
               and w == 17 and h in (16, 17),
               f"the cell of square {(column, row)} is at {(x, y)}, {w} x {h}")
    expect(p.label_starting(e2e.RESULT) is None, "a result line before any check")
    p.screenshot("started")

    # Lower-case Cyrillic lands in capitals, cell after cell down the word.
    p.type_text("герольд")
    down_1 = e2e.word_squares("down", 1)
    p.wait_for(lambda: [p.grid()[sq] for sq in down_1] == list("ГЕРОЛЬД"), "Down 1 in capitals",
               explain=lambda: f"it reads {[p.grid()[sq] for sq in down_1]}")
    grid = p.grid()
    stray = {sq: t for sq, t in grid.items() if t and sq not in down_1}
    expect(not stray, f"letters outside Down 1: {stray}")
    p.wait_focus(LAST_OF_DOWN_1)  # the last cell has no rule: the focus stays
    p.screenshot("typed")

    # A click puts the caret where it was clicked, without selecting: the letter goes beside.
    p.click_square(*down_1[2])
    p.wait_focus(e2e.cell_name(down_1[2]))
    f = p.focused()
    expect(f["start"] == f["end"], f"a click selected {f['start']}..{f['end']} of {f['value']!r}")

    # Tab order around the check button; a cell reached by Tab has its letter selected.
    p.click_square(*down_1[-1])
    p.wait_focus(LAST_OF_DOWN_1)
    for key, name in TAB_ORDER:
        p.key(key)
        p.wait_focus(name)
    p.key("shift+Tab")
    p.wait_focus(LAST_OF_DOWN_1)
    f = p.focused()
    expect((f["start"], f["end"]) == (0, 1), f"Shift+Tab into {f['value']!r} selected "
           f"{f['start']}..{f['end']}, not the whole letter")
    p.type_text("я")
    p.wait_for(lambda: p.grid()[down_1[-1]] == "Я", "the selected letter replaced by Я",
               explain=lambda: f"the cell reads {p.grid()[down_1[-1]]!r}")
    p.screenshot("tab-order")


if __name__ == "__main__":
    e2e.run(main)

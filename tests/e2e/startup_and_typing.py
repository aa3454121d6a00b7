#!/usr/bin/python3
"""Start-up, typing a word with the focus moving by itself, Tab order, closing.

Usage: startup_and_typing.py PATH-TO-Gryphonet
"""

import os
import sys

sys.dont_write_bytecode = True  # nothing written next to the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gryphonet_e2e as e2e  # noqa: E402
from gryphonet_e2e import expect  # noqa: E402

FIRST_CELL = "По вертикали 1, буква 1 из 7"
LAST_OF_DOWN_1 = "По горизонтали 3, буква 7 из 7; по вертикали 1, буква 7 из 7"
CHECK = "Проверить"

# From the last cell of Down 1: the key pressed and where the focus goes.
TAB_ORDER = [
    ("Tab", CHECK, "button"),
    ("Tab", "По горизонтали 1, буква 2 из 4", "cell"),
    ("shift+Tab", CHECK, "button"),
]


def main(s):
    # Only the crossword window is shown.
    windows = s.visible_windows()
    expect(windows == [s.window], "expected only the crossword window to be visible, found "
           f"{[s.window_name(w) for w in windows]}")
    expect(s.window_name(s.window) == e2e.PROGRAM_TITLE,
           f"window title {s.window_name(s.window)!r}")
    frames = s.frames()
    expect(list(frames) == [e2e.PROGRAM_TITLE], f"accessible windows shown: {list(frames)}")

    # Every letter square has its cell, named after its place in its words.
    cells = s.cells()
    expected = {e2e.cell_name(square) for square in e2e.solution()}
    missing = sorted(expected - set(cells))
    expect(not missing, f"no cells named {missing}")
    expect(len(cells) == 107, f"{len(cells)} cells, not 107")

    s.wait_focus(FIRST_CELL)

    # Typing a word from its first cell fills it in capitals, cell after cell.
    s.type_text("герольд")
    down_1 = e2e.word_squares("down", 1)
    grid = s.grid()
    got = [grid[square] for square in down_1]
    expect(got == list("ГЕРОЛЬД"), f"Down 1 reads {got}")
    stray = {sq: t for sq, t in grid.items() if t and sq not in down_1}
    expect(not stray, f"letters outside Down 1: {stray}")
    s.screenshot("typed")

    # Tab order around the button.
    s.click_square(*down_1[-1])
    s.wait_focus(LAST_OF_DOWN_1)
    for key, name, kind in TAB_ORDER:
        s.key(key)
        if kind == "button":
            s.wait_focus_on_button(name)
        else:
            s.wait_focus(name)
    s.screenshot("tab-order")

    s.close_window()
    code = s.wait_exit()
    expect(code == 0, f"the program exited with code {code} after its window was closed")


if __name__ == "__main__":
    e2e.run(main)

#!/usr/bin/python3
"""Start-up with the focus in Edit1, every cell at its square, lower-case typing shown in
capitals with the focus moving on, the Tab order around the check button, the selection on
a click (none) and on Shift+Tab (the whole letter), and closing by the window manager's
message.

Usage: startup_and_typing.py --session DIR --readback readback.exe Gryphonet.exe
"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wine_e2e as e2e  # noqa: E402
from wine_e2e import expect  # noqa: E402

CHECK = "Проверить"
# From the last cell of Down 1: the key pressed and where the focus goes.
TAB_ORDER = [
    ("Tab", CHECK),
    ("Tab", e2e.EDIT9),
    ("shift+Tab", CHECK),
]


def main(s):
    form = s.start()
    shown = [w["caption"] for w in s.windows() if w["visible"]]
    expect(shown == [e2e.PROGRAM_TITLE], f"visible windows right after start: {shown}")
    expect(form["frame"]["x"] == 136 and form["frame"]["y"] == 130,
           f"the crossword window stands at {form['frame']}, not at 136, 130")

    # 107 cells, each at its square; Edit1 and Edit27 one pixel taller.
    cells = e2e.cells(form)
    missing = sorted(e2e.all_squares() - set(cells))
    expect(not missing, f"no cells at {missing}")
    expect(len(cells) == 107, f"{len(cells)} cells, not 107")
    sizes = {sq: (c["place"]["width"], c["place"]["height"]) for sq, c in cells.items()}
    tall = sorted(sq for sq, size in sizes.items() if size == (17, 17))
    expect(tall == sorted([e2e.EDIT1, (8, 8)]), f"17 x 17 cells at {tall}")
    odd = {sq: size for sq, size in sizes.items() if size not in ((17, 16), (17, 17))}
    expect(not odd, f"cells of other sizes: {odd}")

    _, first = s.wait_focus_on_cell(e2e.PROGRAM_TITLE, e2e.EDIT1)
    expect(first["place"]["x"] == 400 and first["place"]["y"] == 24, f"Edit1: {first}")

    # Lower-case letters land in capitals, the focus moving down Down 1 by itself.
    s.type_text("герольд")
    down_1 = e2e.word_squares("down", 1)
    want = {sq: "" for sq in e2e.solution()}
    want.update(zip(down_1, "ГЕРОЛЬД"))
    s.wait_grid(e2e.PROGRAM_TITLE, want, "Down 1 in capitals and nothing else")
    s.screenshot("typed", e2e.PROGRAM_TITLE)

    # A click puts the caret and selects nothing.
    s.click_cell(e2e.PROGRAM_TITLE, down_1[-1])
    _, cell = s.wait_focus_on_cell(e2e.PROGRAM_TITLE, down_1[-1])
    start, end = cell["selection"]
    expect(start == end, f"a click into Edit7 selected {cell['selection']}")

    # Tab order around the button.
    for key, target in TAB_ORDER:
        s.key(key)
        if isinstance(target, str):
            s.wait_focus_on_button(e2e.PROGRAM_TITLE, target)
        else:
            s.wait_focus_on_cell(e2e.PROGRAM_TITLE, target)

    # A cell reached by Shift+Tab has its letter selected, so typing replaces it.
    s.key("shift+Tab")
    _, cell = s.wait_focus_on_cell(e2e.PROGRAM_TITLE, down_1[-1])
    expect(cell["selection"] == [0, 1], f"Edit7 reached by Shift+Tab: {cell['selection']}")
    s.type_text("ж")
    s.wait_grid(e2e.PROGRAM_TITLE, {down_1[-1]: "Ж"}, "Edit7's letter replaced by Ж")

    s.close_x(e2e.PROGRAM_TITLE)
    code = s.wait_exit()
    expect(code == 0, f"the program exited with code {code} after WM_DELETE_WINDOW")


if __name__ == "__main__":
    e2e.run(main)

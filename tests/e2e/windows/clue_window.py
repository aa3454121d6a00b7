#!/usr/bin/python3
"""The clue window: hidden at start, its place, size and texts once "Задания" shows it,
the focus handed over both ways, closing it only hides it, and closing the crossword
window while it is shown ends the program with code 0 (by WM_DELETE_WINDOW and by
WM_CLOSE).

Usage: clue_window.py --session DIR --readback readback.exe Gryphonet.exe
"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wine_e2e as e2e  # noqa: E402
from wine_e2e import expect  # noqa: E402

CLUES = "Задания"
BACK = "Кроссворд"
ACROSS, DOWN = e2e.linux_e2e.ACROSS_CLUES, e2e.linux_e2e.DOWN_CLUES
# The clue window's controls: class, place and size in its client area, text.
LAYOUT = [
    ("button", (8, 8, 129, 25), BACK),
    ("edit", (8, 48, 657, 153), "\r\n".join(ACROSS)),
    ("edit", (8, 232, 657, 153), "\r\n".join(DOWN)),
]
PLACES = {"Gryphonet.exe": (239, 187), "GryphonetFirst.exe": (191, 295)}


def box(control):
    p = control["place"]
    return p["x"], p["y"], p["width"], p["height"]


def open_clues(s):
    """Presses "Задания" and waits for the clue window in front with the focus on
    "Кроссворд"; returns the clue window."""
    s.click_button(e2e.PROGRAM_TITLE, CLUES)
    s.wait_window(e2e.CLUE_TITLE)
    clues, _ = s.wait_focus_on_button(e2e.CLUE_TITLE, BACK)
    return clues


def check_clue_window(s, clues):
    frame = clues["frame"]
    place = PLACES[s.exe]
    expect((frame["x"], frame["y"]) == place, f"the clue window stands at {frame}, not {place}")
    expect((frame["width"], frame["height"]) == (696, 480),
           f"the clue window's outer size is {frame['width']} x {frame['height']}")
    got = [(c["class"].lower(), box(c), c["text"]) for c in clues["controls"]]
    for want in LAYOUT:
        expect(want in got, f"the clue window lacks {want}; it has {got}")
    expect(len(got) == len(LAYOUT), f"the clue window has {len(got)} controls")


def main(s):
    form = s.start()
    s.wait_focus_on_cell(e2e.PROGRAM_TITLE, e2e.EDIT1)
    hidden = s.window(e2e.CLUE_TITLE, s.windows())
    expect(not hidden["visible"], "the clue window is shown before \"Задания\" was pressed")

    clues = open_clues(s)
    check_clue_window(s, clues)
    form = s.window(e2e.PROGRAM_TITLE)
    expect(form["visible"] and not form["foreground"], "the crossword window is still in front")
    s.screenshot("clues", e2e.CLUE_TITLE)
    s.screenshot("both")

    # "Кроссворд" by Return: the crossword window in front, the focus on "Задания".
    s.key("Return")
    s.wait_focus_on_button(e2e.PROGRAM_TITLE, CLUES)
    expect(s.window(e2e.CLUE_TITLE)["visible"], "the clue window closed on \"Кроссворд\"")
    s.key("Tab")
    s.wait_focus_on_cell(e2e.PROGRAM_TITLE, e2e.EDIT8)
    s.screenshot("back-to-crossword")

    # A click into the clue window activates it; what is typed into a memo stays there
    # when the window is closed, which only hides it.
    memo = [c for c in s.window(e2e.CLUE_TITLE)["controls"] if box(c) == LAYOUT[1][1]][0]
    s.click_control(memo, dx=memo["place"]["width"] - 20, dy=memo["place"]["height"] - 10)
    s.wait_focus(e2e.CLUE_TITLE, lambda w, c: box(c) == LAYOUT[1][1], "the focus on Memo1")
    s.type_text("абв")
    typed = s.window(e2e.CLUE_TITLE)
    memo_text = [c["text"] for c in typed["controls"] if box(c) == LAYOUT[1][1]][0]
    expect("абв" in memo_text, f"Memo1 after typing: {memo_text[-80:]!r}")
    s.close_x(e2e.CLUE_TITLE)
    s.wait_for(lambda: not s.window(e2e.CLUE_TITLE)["visible"], "the clue window hidden")
    expect(s.proc.poll() is None, "closing the clue window ended the program")
    # The crossword window comes back with its last focused control.
    s.wait_focus_on_cell(e2e.PROGRAM_TITLE, e2e.EDIT8)
    s.click_button(e2e.PROGRAM_TITLE, CLUES)
    clues, _ = s.wait_focus(e2e.CLUE_TITLE, lambda w, c: box(c) == LAYOUT[1][1],
                            "the focus back on Memo1")
    again = [c["text"] for c in clues["controls"] if box(c) == LAYOUT[1][1]][0]
    expect(again == memo_text, "Memo1 lost what was typed into it while hidden")
    expect(clues["frame"] == typed["frame"], f"the clue window moved: {clues['frame']}")

    s.close_x(e2e.PROGRAM_TITLE)
    code = s.wait_exit()
    expect(code == 0, f"exit code {code} after WM_DELETE_WINDOW with the clue window shown")

    # Once more, closed by WM_CLOSE.
    s.start()
    s.wait_focus_on_cell(e2e.PROGRAM_TITLE, e2e.EDIT1)
    open_clues(s)
    s.close_win32(e2e.PROGRAM_TITLE)
    code = s.wait_exit()
    expect(code == 0, f"exit code {code} after WM_CLOSE with the clue window shown")


if __name__ == "__main__":
    e2e.run(main)

#!/usr/bin/python3
"""The clue panel: its texts and places, the focus handed over both ways by the buttons and
by clicks into either panel, closing it, typing into a memo.

Usage: clue_window.py PAGE-FOLDER (build/web/Gryphonet)
"""

import os
import sys

sys.dont_write_bytecode = True  # nothing written next to the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gryphonet_web_e2e as e2e  # noqa: E402
from gryphonet_web_e2e import expect  # noqa: E402

CROSSWORD, CLUES = e2e.PROGRAM_TITLE, e2e.CLUE_TITLE
CLUES_BUTTON, BACK = "Задания", "Кроссворд"
EDIT8 = "По горизонтали 1, буква 1 из 4"
ACROSS, DOWN = e2e.linux.ACROSS_CLUES, e2e.linux.DOWN_CLUES
# Controls of the clue panel: selector, name or text, (x, y, width, height) in its client area.
PLACES = [
    ("button", BACK, (8, 8, 129, 25)),
    ("textarea:nth-of-type(1)", None, (8, 48, 657, 153)),
    ("textarea:nth-of-type(2)", None, (8, 232, 657, 153)),
]
TYPED = " грифон"


def expect_front(p, title):
    expect(p.front_panel() == title and p.active_panels() == [title],
           f"expected {title!r} in front and active; panels back to front: {p.panels()}")


def main(p):
    p.wait_focus(e2e.FIRST_CELL)
    expect(not p.panel_shown(CLUES), "the clue panel is shown before it is asked for")

    # "Задания" shows the clues in front, with the focus on "Кроссворд".
    p.click_button(CLUES_BUTTON)
    p.wait_focus(BACK, CLUES)
    expect_front(p, CLUES)
    expect(p.memos() == ["\n".join(ACROSS), "\n".join(DOWN)],
           f"the memos read {p.memos()}")
    for selector, name, place in PLACES:
        at = p.box(CLUES, selector, name)
        expect(at == place, f"{selector} {name or ''} of the clue panel is at {at}, not {place}")
    p.screenshot("clues-shown")

    # Enter on "Кроссворд" gives the focus back to the control that had it last: "Задания".
    p.key("Enter")
    p.wait_focus(CLUES_BUTTON)
    expect_front(p, CROSSWORD)
    expect(p.panel_shown(CLUES), "the clue panel was hidden by going back to the crossword")
    p.key("Tab")
    p.wait_focus(EDIT8)

    # The clues again: the focus is where it was left, on "Кроссворд"; then into a memo.
    p.click_button(CLUES_BUTTON)
    p.wait_focus(BACK, CLUES)
    p.click_client(600, 190, CLUES)  # the end of the across memo's last line
    p.wait_focus(None, CLUES, tag="textarea")
    p.key("End")
    p.type_text(TYPED)
    typed_across = "\n".join(ACROSS) + TYPED
    p.wait_for(lambda: p.memos()[0] == typed_across, "the typed text in the memo, as typed",
               explain=lambda: f"its last line reads {p.memos()[0].splitlines()[-1]!r}")

    # A click on the crossword panel's title bar brings it in front with its last control.
    title_bar = p.js("return __e2e.panelRect(arguments[0]);", CROSSWORD)
    p.click_at(title_bar["x"] + 60, title_bar["y"] + 10)
    p.wait_focus(CLUES_BUTTON)
    expect_front(p, CROSSWORD)
    cells = p.cells()
    expect(not any(cells.values()), "the memo's typing reached a cell")
    p.screenshot("back-to-crossword")

    # Space on "Задания": the clues in front again, the focus back in the memo.
    p.key("Space")
    p.wait_focus(None, CLUES, tag="textarea")
    expect_front(p, CLUES)

    # Closing the clue panel only hides it; the crossword goes on.
    p.click_close_box(CLUES)
    p.wait_for(lambda: not p.panel_shown(CLUES), "the clue panel hidden")
    expect_front(p, CROSSWORD)
    p.wait_focus(CLUES_BUTTON)
    p.key("Tab")
    p.wait_focus(EDIT8)
    p.type_text("о")
    p.wait_for(lambda: p.cells()[EDIT8] == "О", "О in the first cell of Across 1")

    # Shown again, as it was when it was closed.
    p.click_button(CLUES_BUTTON)
    p.wait_focus(None, CLUES, tag="textarea")
    expect_front(p, CLUES)
    expect(p.memos() == [typed_across, "\n".join(DOWN)], f"the memos read {p.memos()}")
    p.screenshot("clues-again")


if __name__ == "__main__":
    e2e.run(main)

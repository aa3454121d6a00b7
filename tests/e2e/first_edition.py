#!/usr/bin/python3
"""The first edition: its window place, typing that advances only through the first words,
and a check that rewrites cells but shows no result line.

Usage: first_edition.py PATH-TO-GryphonetFirst
"""

import os
import sys

sys.dont_write_bytecode = True  # nothing written next to the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gryphonet_e2e as e2e  # noqa: E402
from gryphonet_e2e import expect  # noqa: E402

DOWN_1 = e2e.word_squares("down", 1)
ACROSS_4 = e2e.word_squares("across", 4)
ACROSS_7 = e2e.word_squares("across", 7)
EDIT28 = (8, 9)  # Across 4 crosses Down 2 here


def main(s):
    position = s.window_position()
    expect(position == (235, 95), f"the crossword window stands at {position}, not (235, 95)")

    # Down 1 advances letter by letter, as in the full edition.
    s.wait_focus(e2e.cell_name(DOWN_1[0]))
    s.type_text("герольд")
    grid = s.grid()
    expect([grid[q] for q in DOWN_1] == list("ГЕРОЛЬД"), f"Down 1 reads {[grid[q] for q in DOWN_1]}")

    # Across 4 has no advance rules but at its crossing with Down 2.
    s.click_square(*ACROSS_4[0])
    s.type_text("ф")
    s.wait_focus(e2e.cell_name(ACROSS_4[0]))
    s.click_square(*EDIT28)
    s.type_text("з")
    s.wait_focus(e2e.cell_name(ACROSS_4[7]))

    # Across 7 is never judged: its wrong letters stay.
    s.click_square(*ACROSS_7[0])
    s.type_text("б")
    s.screenshot("typed")
    s.click_button("Проверить")
    grid = s.grid()
    expect([grid[q] for q in DOWN_1] == list("ГЕРОЛЬД"), "Down 1 stays right")
    expect(grid[ACROSS_4[0]] == "" and grid[EDIT28] == "", "the wrong Across 4 is emptied")
    expect(grid[ACROSS_7[0]] == "Б", "the unjudged Across 7 keeps its letter")
    texts = [n for n in s.labels() if not n.isdigit()]
    expect(not texts, f"the first edition shows no result line, found {texts}")
    s.screenshot("checked")

    s.close_window()
    expect(s.wait_exit() == 0, "exit code 0")


if __name__ == "__main__":
    e2e.run(main)

#!/usr/bin/python3
"""What a screen reader finds in the crossword window: every control with a usable name, the
cells' texts and the focused cell, read back through AT-SPI while the player types.

Usage: accessibility.py PATH-TO-Gryphonet
"""

import os
import sys

sys.dont_write_bytecode = True  # nothing written next to the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gryphonet_e2e as e2e  # noqa: E402
from gryphonet_e2e import expect  # noqa: E402

FILLER = "Пустая клетка, не входит ни в одно слово"
ACROSS_1 = e2e.word_squares("across", 1)


def main(s):
    at = s.atspi
    window = s.frames()[e2e.PROGRAM_TITLE]

    cells = s.cells()
    expect(len(cells) == 107, f"{len(cells)} editable text objects, not 107")
    names = {e2e.cell_name(square) for square in e2e.solution()} | {FILLER}
    expect(set(cells) == names, f"unexpected cell names: {sorted(set(cells) ^ names)}")
    expect(cells["По горизонтали 1, буква 3 из 4; по вертикали 1, буква 2 из 7"] is not None,
           "the crossing cell of Across 1 and Down 1 names both words")

    buttons = sorted(o.name for o in s.objects(at.ROLE_PUSH_BUTTON, window))
    expect(buttons == ["Задания", "Проверить"], f"buttons {buttons}")
    pictures = [o for o in s.objects(None, window) if o.name == "Грифон"]
    expect(len(pictures) == 3, f"{len(pictures)} objects named Грифон, not 3")
    numbers = sorted(n for n in s.labels() if n.isdigit())
    expect(numbers == sorted("112233445566778899"), f"clue-number labels {numbers}")

    # Typing a word: the texts and the moving focus are read back.
    s.click_square(*ACROSS_1[0])
    s.wait_focus(e2e.cell_name(ACROSS_1[0]))
    s.type_text("орел")
    grid = s.grid()
    expect([grid[q] for q in ACROSS_1] == list("ОРЕЛ"), f"Across 1 reads {[grid[q] for q in ACROSS_1]}")
    s.wait_focus(e2e.cell_name(ACROSS_1[-1]))
    focused = s.focused()
    expect(focused.getState().contains(at.STATE_EDITABLE), "the focused object is an editable cell")
    expect(s.text(focused) == "Л", f"the focused cell holds {s.text(focused)!r}")

    # The result line is read by its text.
    s.click_button("Проверить")
    s.wait_for(lambda: s.label_starting("Вы правильно") is not None, "the result line")
    line = s.label_starting("Вы правильно")
    expect(line == "Вы правильно ввели 1 слов. Ваша оценка - плохо", f"result line {line!r}")
    s.screenshot("checked")

    s.close_window()
    expect(s.wait_exit() == 0, "exit code 0")


if __name__ == "__main__":
    e2e.run(main)

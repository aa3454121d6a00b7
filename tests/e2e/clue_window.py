#!/usr/bin/python3
"""The clue window: opening it, going back to the crossword with Return, closing the program
while it is shown.

Usage: clue_window.py PATH-TO-Gryphonet
"""

import os
import sys

sys.dont_write_bytecode = True  # nothing written next to the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gryphonet_e2e as e2e  # noqa: E402
from gryphonet_e2e import expect  # noqa: E402

CLUE_TITLE = "Задания коссворда"
CLUES = "Задания"
BACK = "Кроссворд"


def main(s):
    s.wait_focus("По вертикали 1, буква 1 из 7")

    s.click_button(CLUES)
    clues = s.wait_window(CLUE_TITLE)
    s.wait_focus_on_button(BACK)
    expect(s.is_active(CLUE_TITLE), "the clue window is not the active window")
    expect(s.focused_window() == clues, "the X keyboard focus is not on the clue window")
    s.screenshot("clues-shown")

    s.key("Return")
    s.wait_focus_on_button(CLUES)
    expect(s.is_active(e2e.PROGRAM_TITLE), "the crossword window is not the active window")
    expect(s.focused_window() == s.window, "the X keyboard focus is not on the crossword window")

    s.key("Tab")
    s.wait_focus("По горизонтали 1, буква 1 из 4")
    visible = sorted(s.window_name(w) for w in s.visible_windows())
    expect(visible == sorted([e2e.PROGRAM_TITLE, CLUE_TITLE]),
           f"expected both windows to be shown, visible: {visible}")
    s.screenshot("back-to-crossword")

    s.close_window()
    code = s.wait_exit()
    expect(code == 0, f"the program exited with code {code} after the crossword window "
           "was closed with the clue window shown")


if __name__ == "__main__":
    e2e.run(main)

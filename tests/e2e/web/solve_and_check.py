#!/usr/bin/python3
"""Solving the whole crossword in the page, checking it, then spoiling two crossing words and
checking again.

Usage: solve_and_check.py PAGE-FOLDER (build/web/Gryphonet)
"""

import os
import sys

sys.dont_write_bytecode = True  # nothing written next to the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gryphonet_web_e2e as e2e  # noqa: E402
from gryphonet_web_e2e import expect, differences, type_word  # noqa: E402

SPOILED = [("across", 4), ("down", 2)]  # ФРАНЦУЗСКИЙ and ТОТЕМИЗМ, crossing at З
WRONG_LETTER = "а"
RESULTS = {
    "solved": "Вы правильно ввели 18 слов. Ваша оценка - отлично",
    "spoiled": "Вы правильно ввели 16 слов. Ваша оценка - хорошо",
}


def check(p, expected, shot):
    p.click_button("Проверить")
    p.wait_for(lambda: p.control_text("LabMark") == expected, f"the result {expected!r}",
               explain=lambda: f"LabMark reads {p.control_text('LabMark')!r}")
    expect(p.label_starting(e2e.RESULT) == expected, "the result line is not the one label")
    p.screenshot(shot)


def main(p):
    solution = e2e.solution()
    expect(p.control_text("LabMark") == "", f"LabMark reads {p.control_text('LabMark')!r} "
           "before any check")
    for direction, number, answer, _, _ in e2e.WORDS:
        type_word(p, direction, number, answer.lower())
    wrong = differences(p.grid(), solution)
    expect(not wrong, f"cells that differ from the solution after typing it (got, want): {wrong}")
    check(p, RESULTS["solved"], "solved")
    expect(not differences(p.grid(), solution), "the check changed a right grid")
    # Nothing changed, so no cell's rule ran: the focus stays on the clicked button.
    p.wait_focus("Проверить")

    # Spoil both words, keeping the letters they share with right words, so only they go wrong.
    right = {sq for direction, number, *_ in e2e.WORDS if (direction, number) not in SPOILED
             for sq in e2e.word_squares(direction, number)}
    typed = dict(solution)
    for direction, number in SPOILED:
        squares = e2e.word_squares(direction, number)
        letters = "".join(solution[sq].lower() if sq in right else WRONG_LETTER for sq in squares)
        expect(letters.upper() != e2e.word(direction, number)[2], f"{letters!r} is not wrong")
        type_word(p, direction, number, letters)
        typed.update(zip(squares, letters.upper()))
    wrong = differences(p.grid(), typed)
    expect(not wrong, f"cells that differ from what was typed (got, want): {wrong}")
    p.screenshot("spoiled")

    # The check empties the cells of the wrong words, except those of right words, and the
    # result line changes.
    check(p, RESULTS["spoiled"], "checked-spoiled")
    spoiled = {sq for w in SPOILED for sq in e2e.word_squares(*w)}
    expected = {sq: ("" if sq in spoiled and sq not in right else letter)
                for sq, letter in solution.items()}
    expect(sum(1 for t in expected.values() if not t) == 13, "13 cells should be emptied")
    wrong = differences(p.grid(), expected)
    expect(not wrong, f"cells after the second check (got, want): {wrong}")


if __name__ == "__main__":
    e2e.run(main)

#!/usr/bin/python3
"""Solving the whole crossword, checking it, then spoiling two crossing words and checking again.

Usage: solve_and_check.py PATH-TO-Gryphonet
"""

import os
import sys

sys.dont_write_bytecode = True  # nothing written next to the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gryphonet_e2e as e2e  # noqa: E402
from gryphonet_e2e import expect  # noqa: E402

RESULT = "Вы правильно"
SPOILED = [("across", 4), ("down", 2)]  # ФРАНЦУЗСКИЙ and ТОТЕМИЗМ, crossing at З
WRONG_LETTER = "а"

# After each check: how many words are right, and the mark.
RESULTS = {
    "solved": "Вы правильно ввели 18 слов. Ваша оценка - отлично",
    "spoiled": "Вы правильно ввели 16 слов. Ваша оценка - хорошо",
}


def type_word(s, direction, number, letters):
    """Types letters into a word from its first cell, over whatever the cells hold."""
    s.click_square(*e2e.word_squares(direction, number)[0])
    s.key("ctrl+a")  # a click puts the caret without selecting the letter there
    s.type_text(letters)


def check(s, expected, shot):
    s.click_button("Проверить")
    s.wait_for(lambda: s.label_starting(RESULT) == expected, f"the result {expected!r}",
               explain=lambda: f"the result reads {s.label_starting(RESULT)!r}")
    s.screenshot(shot)


def differences(grid, expected):
    return {sq: (grid[sq], want) for sq, want in expected.items() if grid[sq] != want}


def squares_of_right_words():
    """Squares in some word that is not spoiled."""
    return {sq for direction, number, *_ in e2e.WORDS if (direction, number) not in SPOILED
            for sq in e2e.word_squares(direction, number)}


def main(s):
    solution = e2e.solution()
    expect(s.label_starting(RESULT) is None,
           f"a result is shown before any check: {s.label_starting(RESULT)!r}")

    for direction, number, answer, _, _ in e2e.WORDS:
        type_word(s, direction, number, answer.lower())
    wrong = differences(s.grid(), solution)
    expect(not wrong, f"cells that differ from the solution after typing it (got, want): {wrong}")
    check(s, RESULTS["solved"], "solved")

    # Spoil both words, keeping the letters they share with right words, so only they go wrong.
    right = squares_of_right_words()
    typed = dict(solution)
    for direction, number in SPOILED:
        squares = e2e.word_squares(direction, number)
        letters = "".join(solution[sq].lower() if sq in right else WRONG_LETTER for sq in squares)
        answer = e2e.word(direction, number)[2]
        expect(letters.upper() != answer, f"{letters!r} is no wrong {answer}")
        type_word(s, direction, number, letters)
        typed.update(zip(squares, letters.upper()))
    wrong = differences(s.grid(), typed)
    expect(not wrong, f"cells that differ from what was typed (got, want): {wrong}")
    s.screenshot("spoiled")

    # Checking empties the cells of the wrong words, except those of right words.
    check(s, RESULTS["spoiled"], "checked-spoiled")
    spoiled = {sq for word in SPOILED for sq in e2e.word_squares(*word)}
    expected = {sq: ("" if sq in spoiled and sq not in right else letter)
                for sq, letter in solution.items()}
    expect(sum(1 for t in expected.values() if not t) == 13, "13 cells should be emptied")
    wrong = differences(s.grid(), expected)
    expect(not wrong, f"cells after the second check (got, want): {wrong}")

    s.close_window()
    code = s.wait_exit()
    expect(code == 0, f"the program exited with code {code} after its window was closed")


if __name__ == "__main__":
    e2e.run(main)

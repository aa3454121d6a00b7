#!/usr/bin/python3
"""The whole solution typed and checked, then two crossing words spoiled: the wrong
words empty and the result line changes.

Usage: solve_and_check.py --session DIR --readback readback.exe Gryphonet.exe
"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wine_e2e as e2e  # noqa: E402
from wine_e2e import expect  # noqa: E402

RESULT = "Вы правильно"
SPOILED = [("across", 4), ("down", 2)]  # ФРАНЦУЗСКИЙ and ТОТЕМИЗМ, crossing at З
WRONG_LETTER = "а"
RESULTS = {
    "solved": "Вы правильно ввели 18 слов. Ваша оценка - отлично",
    "spoiled": "Вы правильно ввели 16 слов. Ваша оценка - хорошо",
}


def result_line(form):
    """The text of the static control at LabMark's place, or None if there is none."""
    hits = [c for c in form["controls"] if c["class"].lower() == "static"
            and (c["place"]["x"], c["place"]["y"]) == e2e.LAB_MARK_PLACE]
    expect(len(hits) <= 1, f"{len(hits)} controls at the result line's place")
    return hits[0]["text"] if hits else None


def type_word(s, direction, number, letters):
    """Types letters into a word from its first cell, over whatever the cells hold: a
    click puts the caret without selecting, so the letter there is selected by hand
    (Ctrl+A does nothing in a single-line edit)."""
    s.click_cell(e2e.PROGRAM_TITLE, e2e.word_squares(direction, number)[0])
    s.key("End", "shift+Home")
    s.type_text(letters)


def check(s, expected, shot):
    s.click_button(e2e.PROGRAM_TITLE, "Проверить")
    form = s.wait_for(lambda: (lambda f: f if result_line(f) == expected else None)(
        s.window(e2e.PROGRAM_TITLE)), f"the result {expected!r}",
        explain=lambda: f"it reads {result_line(s.window(e2e.PROGRAM_TITLE))!r}")
    s.screenshot(shot, e2e.PROGRAM_TITLE)
    return form


def squares_of_right_words():
    return {sq for direction, number, *_ in e2e.WORDS if (direction, number) not in SPOILED
            for sq in e2e.word_squares(direction, number)}


def main(s):
    form = s.start()
    s.wait_focus_on_cell(e2e.PROGRAM_TITLE, e2e.EDIT1)
    expect(result_line(form) in ("", None), f"a result before any check: {result_line(form)!r}")
    solution = e2e.solution()

    for direction, number, answer, _, _ in e2e.WORDS:
        type_word(s, direction, number, answer.lower())
    s.wait_grid(e2e.PROGRAM_TITLE, solution, "the solution in capitals, as typed")
    check(s, RESULTS["solved"], "solved")

    # Spoil both words, keeping the letters they share with right words.
    right = squares_of_right_words()
    typed = dict(solution)
    for direction, number in SPOILED:
        squares = e2e.word_squares(direction, number)
        letters = "".join(solution[sq].lower() if sq in right else WRONG_LETTER for sq in squares)
        expect(letters.upper() != e2e.word(direction, number)[2], f"{letters!r} is right")
        type_word(s, direction, number, letters)
        typed.update(zip(squares, letters.upper()))
    s.wait_grid(e2e.PROGRAM_TITLE, typed, "the spoiled words as typed")

    check(s, RESULTS["spoiled"], "checked-spoiled")
    spoiled = {sq for w in SPOILED for sq in e2e.word_squares(*w)}
    expected = {sq: ("" if sq in spoiled and sq not in right else letter)
                for sq, letter in solution.items()}
    expect(sum(1 for t in expected.values() if not t) == 13, "13 cells should be emptied")
    s.wait_grid(e2e.PROGRAM_TITLE, expected, "the grid the second check leaves")

    s.close_win32(e2e.PROGRAM_TITLE)
    code = s.wait_exit()
    expect(code == 0, f"the program exited with code {code} after WM_CLOSE")


if __name__ == "__main__":
    e2e.run(main)

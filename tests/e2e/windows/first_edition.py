#!/usr/bin/python3
"""The first edition: its window places, typing that advances only through the first
words and its own rule at Edit28, a check that judges only the first 14 words of the
check order, and no result line.

Usage: first_edition.py --session DIR --readback readback.exe GryphonetFirst.exe
"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wine_e2e as e2e  # noqa: E402
from wine_e2e import expect  # noqa: E402

JUDGED = e2e.WORDS[:14]  # the check order's first 14 words
WRONG = "ъ"  # in no answer
DOWN_1 = e2e.word_squares("down", 1)
ACROSS_4 = e2e.word_squares("across", 4)


def no_result_line(form):
    texts = [c["text"] for c in form["controls"] if c["class"].lower() == "static"
             and c["text"] and not c["text"].isdigit()]
    expect(not texts, f"the first edition shows texts beside the clue numbers: {texts}")


def after_check(letters):
    """What the first edition's check leaves: a judged word that is right is written in
    capitals, a wrong one emptied (filling after clearing); other cells keep their text."""
    expected = dict(letters)
    right, wrong = [], []
    for direction, number, answer, _, _ in JUDGED:
        squares = e2e.word_squares(direction, number)
        ok = all(letters[sq] in (a, a.lower()) for sq, a in zip(squares, answer))
        (right if ok else wrong).append((squares, answer))
    for squares, _ in wrong:
        expected.update((sq, "") for sq in squares)
    for squares, answer in right:
        expected.update(zip(squares, answer))
    return expected, len(right)


def main(s):
    form = s.start()
    frame = form["frame"]
    expect((frame["x"], frame["y"]) == (235, 95), f"the crossword window stands at {frame}")
    expect((frame["width"], frame["height"]) == (485, 559), f"its outer size: {frame}")
    expect(all((c["place"]["x"], c["place"]["y"]) != e2e.LAB_MARK_PLACE
               for c in form["controls"]), "a control stands at the result line's place")
    no_result_line(form)

    # Down 1 advances letter by letter, as in the full edition.
    s.wait_focus_on_cell(e2e.PROGRAM_TITLE, e2e.EDIT1)
    s.type_text("герольд")
    s.wait_grid(e2e.PROGRAM_TITLE, dict(zip(DOWN_1, "ГЕРОЛЬД")), "Down 1 in capitals")

    # Across 4 has no rules but at Edit28, which with no marker leads on across.
    s.click_cell(e2e.PROGRAM_TITLE, ACROSS_4[0])
    s.type_text("ф")
    s.wait_focus_on_cell(e2e.PROGRAM_TITLE, ACROSS_4[0])
    s.click_cell(e2e.PROGRAM_TITLE, e2e.EDIT28)
    s.type_text("з")
    s.wait_focus_on_cell(e2e.PROGRAM_TITLE, e2e.EDIT36)

    # A wrong letter into every other empty cell, clicked one by one.
    form = s.window(e2e.PROGRAM_TITLE)
    by_square = e2e.cells(form)
    chain = []
    for sq in sorted(e2e.solution()):
        if by_square[sq]["text"]:
            continue
        box = by_square[sq]["screen"]
        chain += ["mousemove", "--sync", str(box["x"] + 8), str(box["y"] + 8), "click", "1",
                  "sleep", "0.05", "key", "Cyrillic_hardsign", "sleep", "0.05"]
    s.xdotool_chain(chain)
    form = s.wait_for(lambda: (lambda f: f if all(e2e.grid(f).values()) else None)(
        s.window(e2e.PROGRAM_TITLE)), "a letter in every cell", explain=lambda: "empty: " + str(
            sorted(sq for sq, t in e2e.grid(s.window(e2e.PROGRAM_TITLE)).items() if not t)))
    letters = e2e.grid(form)
    expected, right = after_check(letters)
    expect(right == 1, f"{right} judged words right before the check, not Down 1 alone")
    s.screenshot("typed", e2e.PROGRAM_TITLE)

    # The check's writes run the advance rules, which move the focus on.
    s.click_button(e2e.PROGRAM_TITLE, "Проверить")
    form = s.wait_for(lambda: (lambda f: f if e2e.grid(f) == expected else None)(
        s.window(e2e.PROGRAM_TITLE)), "the grid the 14 judged words leave",
        explain=lambda: "differences (got, want): " + str({
            sq: (t, expected[sq]) for sq, t in e2e.grid(s.window(e2e.PROGRAM_TITLE)).items()
            if t != expected[sq]}))
    unjudged = sorted(sq for sq, t in e2e.grid(form).items() if t == WRONG.upper())
    # The four unjudged words have 22 cells of their own; their Edit69 is in Down 6.
    expect(len(unjudged) == 22, f"{len(unjudged)} cells of the four unjudged words keep "
           "their letters, not 22")
    no_result_line(form)
    s.screenshot("checked", e2e.PROGRAM_TITLE)

    # The clue window at the first edition's place.
    s.click_button(e2e.PROGRAM_TITLE, "Задания")
    clues, _ = s.wait_focus_on_button(e2e.CLUE_TITLE, "Кроссворд")
    expect((clues["frame"]["x"], clues["frame"]["y"]) == (191, 295),
           f"the clue window stands at {clues['frame']}")
    s.screenshot("clues", e2e.CLUE_TITLE)

    s.close_x(e2e.PROGRAM_TITLE)
    expect(s.wait_exit() == 0, "exit code 0")


if __name__ == "__main__":
    e2e.run(main)

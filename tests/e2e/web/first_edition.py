#!/usr/bin/python3
"""The first edition's page: its panel's place, typing that advances only through the first
words, and a check that judges the first 14 words of the check order and shows no result line.

Usage: first_edition.py PAGE-FOLDER (build/web/GryphonetFirst)
"""

import os
import sys

sys.dont_write_bytecode = True  # nothing written next to the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gryphonet_web_e2e as e2e  # noqa: E402
from gryphonet_web_e2e import expect, differences  # noqa: E402

DOWN_1 = e2e.word_squares("down", 1)
ACROSS_4 = e2e.word_squares("across", 4)
EDIT28 = (8, 9)  # Across 4 crosses Down 2 here
JUDGED = [(d, n) for d, n, *_ in e2e.WORDS[:14]]
UNJUDGED = [(d, n) for d, n, *_ in e2e.WORDS[14:]]
WRONG = "ъ"


def main(p):
    at = p.js("return __e2e.panelRect(arguments[0]);", e2e.PROGRAM_TITLE)
    expect((at["x"], at["y"]) == (235, 95), f"the crossword panel stands at {at}, not at 235, 95")
    expect(UNJUDGED == [("across", 7), ("down", 8), ("across", 8), ("across", 9)],
           f"unjudged words {UNJUDGED}")

    # Down 1 advances letter by letter, as in the full edition.
    p.wait_focus(e2e.cell_name(DOWN_1[0]))
    p.type_text("герольд")
    p.wait_for(lambda: [p.grid()[q] for q in DOWN_1] == list("ГЕРОЛЬД"), "Down 1 in capitals",
               explain=lambda: f"it reads {[p.grid()[q] for q in DOWN_1]}")

    # Across 4 has no advance rules but at its crossing with Down 2, which leads across.
    p.click_square(*ACROSS_4[0])
    p.type_text("ф")
    p.wait_for(lambda: p.grid()[ACROSS_4[0]] == "Ф", "Ф in the first cell of Across 4")
    p.wait_focus(e2e.cell_name(ACROSS_4[0]))
    p.click_square(*EDIT28)
    p.type_text("з")
    p.wait_focus(e2e.cell_name(ACROSS_4[7]))

    # A wrong letter in every other square.
    typed = {}
    for square, letter in e2e.solution().items():
        if square in DOWN_1:
            typed[square] = letter
            continue
        p.click_square(*square)
        p.key("ctrl+a")
        p.type_text(WRONG)
        typed[square] = WRONG.upper()
    wrong = differences(p.grid(), typed)
    expect(not wrong, f"cells that differ from what was typed (got, want): {wrong}")
    p.screenshot("typed")

    # The judged wrong words are emptied; the right Down 1 is written back after its crossing
    # words were emptied; the last four words of the check order keep their letters, except
    # where they cross a judged word.
    p.click_button("Проверить")
    judged = {sq for w in JUDGED for sq in e2e.word_squares(*w)}
    expected = {sq: (letter if sq in DOWN_1 else "" if sq in judged else letter)
                for sq, letter in typed.items()}
    kept = sorted(sq for sq, t in expected.items() if t == WRONG.upper())
    expect(len(kept) == 22, f"{len(kept)} squares only in unjudged words, not 22: {kept}")
    p.wait_for(lambda: not differences(p.grid(), expected), "the grid after the check",
               explain=lambda: f"(got, want): {differences(p.grid(), expected)}")
    expect(p.control_text("LabMark") is None, "the first edition has a LabMark")
    texts = [t for t in p.labels() if not t.isdigit()]
    expect(not texts, f"the first edition shows no result line, found {texts}")
    p.screenshot("checked")


if __name__ == "__main__":
    e2e.run(main)

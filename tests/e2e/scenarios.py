#!/usr/bin/python3
"""The end-to-end scenarios of both programs, written once for every backend.

    scenarios.py SCENARIO PLAYER [PLAYER'S ARGUMENTS...]

PLAYER is the backend's player module, which brings the program up and gives the scenario
the player's input and a read-back of what the program shows:

    linux    linux_player.py: the Qt program on a private Xvfb, X input, AT-SPI read-back
             (arguments: PATH-TO-PROGRAM)
    windows  windows/wine_player.py: the Windows program under Wine, X input into Wine,
             read-back through the Win32 API (arguments: as wine_player.py says)
    web      web/web_player.py: the page in Chromium, Firefox or WebKit (GRYPHONET_WEB_ENGINE),
             WebDriver input, the page's elements read back (arguments: PAGE-FOLDER)

Every player offers the same means (see linux_player.Player); cells are named by their
square (column, row) of the grid, windows by their caption. A scenario reads the edition
it plays from the player (p.edition: "full" or "first").
"""

import importlib
import os
import sys

sys.dont_write_bytecode = True  # nothing written next to the sources
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gryphonet_e2e as words  # noqa: E402  the crossword's words, the clues
from gryphonet_e2e import expect  # noqa: E402

PROGRAM_TITLE = words.PROGRAM_TITLE
CLUE_TITLE = "Задания коссворда"
CHECK, CLUES, BACK = "Проверить", "Задания", "Кроссворд"
RESULT = "Вы правильно"

EDIT1 = (12, 0)  # the first cell of Down 1
EDIT8, EDIT9 = (10, 1), (11, 1)  # the first cells of Across 1
EDIT28, EDIT36 = (8, 9), (9, 9)  # Across 4 crosses Down 2 at Edit28
DOWN_1 = words.word_squares("down", 1)
EDIT7 = DOWN_1[-1]  # the last cell of Down 1, just before the check button in the Tab order
ACROSS_4 = words.word_squares("across", 4)

# Where each edition puts its windows on the screen (the outer frame's corner).
PLACES = {"full": {PROGRAM_TITLE: (136, 130), CLUE_TITLE: (239, 187)},
          "first": {PROGRAM_TITLE: (235, 95), CLUE_TITLE: (191, 295)}}


def differences(grid, expected):
    return {sq: (grid[sq], want) for sq, want in expected.items() if grid[sq] != want}


def type_word(p, direction, number, letters):
    """Types letters into a word from its first cell, over whatever the cells hold: a click
    puts the caret without selecting, so the letter there is selected by hand."""
    p.click_square(words.word_squares(direction, number)[0])
    p.key("End", "shift+Home")
    p.type_text(letters)


def expect_place(p, title):
    place = PLACES[p.edition][title]
    at = p.window_place(title)
    expect(at == place, f"{title!r} stands at {at}, not at {place}")


def expect_active(p, title):
    p.wait_for(lambda: p.active_window() == title, f"{title!r} the active window",
               explain=lambda: f"the active window is {p.active_window()!r}")


def close_crossword_and_end(p):
    """Closing the crossword window ends the program, whatever else is shown."""
    p.close_window(PROGRAM_TITLE)
    p.expect_end()


# ---------------------------------------------------------------- the scenarios

def startup_and_typing(p):
    """Start-up with the focus in Edit1, lower-case typing shown in capitals with the focus
    moving on by itself, the selection a click and Shift+Tab leave, the Tab order around the
    check button, closing."""
    expect(p.shown_windows() == [PROGRAM_TITLE],
           f"windows shown right after start: {p.shown_windows()}")
    expect_place(p, PROGRAM_TITLE)
    p.wait_focus_cell(EDIT1)
    expect_active(p, PROGRAM_TITLE)
    grid = p.grid()
    expect(p.cell_count() == 107, f"{p.cell_count()} cells, not 107")
    expect(not any(grid.values()), "cells not empty at start: "
           f"{sorted(sq for sq, t in grid.items() if t)}")
    expect(p.result_line() is None, f"a result line before any check: {p.result_line()!r}")
    p.check_layout(PROGRAM_TITLE)
    p.screenshot("started")

    # Lower-case letters land in capitals, the focus moving down Down 1 by itself; the last
    # cell has no rule, so the focus stays there.
    p.type_text("герольд")
    want = {sq: "" for sq in words.solution()}
    want.update(zip(DOWN_1, "ГЕРОЛЬД"))
    p.wait_grid(want, "Down 1 in capitals and nothing else")
    p.wait_focus_cell(DOWN_1[-1])
    p.screenshot("typed")

    # A click puts the caret where it was clicked and selects nothing.
    p.click_square(DOWN_1[2])
    p.wait_focus_cell(DOWN_1[2])
    start, end = p.selection()
    expect(start == end, f"a click into {DOWN_1[2]} selected {start}..{end}")

    # Tab order around the check button.
    p.click_square(DOWN_1[-1])
    p.wait_focus_cell(DOWN_1[-1])
    p.key("Tab")
    p.wait_focus_button(CHECK)
    p.key("Tab")
    p.wait_focus_cell(EDIT9)
    p.key("shift+Tab")
    p.wait_focus_button(CHECK)

    # A cell reached by Shift+Tab has its letter selected, so typing replaces it.
    p.key("shift+Tab")
    p.wait_focus_cell(DOWN_1[-1])
    expect(p.selection() == (0, 1), f"Shift+Tab into the last cell of Down 1 selected "
           f"{p.selection()}, not its letter")
    p.type_text("ж")
    p.wait_grid({DOWN_1[-1]: "Ж"}, "the selected letter replaced by Ж")
    p.screenshot("tab-order")

    close_crossword_and_end(p)


SPOILED = [("across", 4), ("down", 2)]  # ФРАНЦУЗСКИЙ and ТОТЕМИЗМ, crossing at З
WRONG_LETTER = "а"
RESULTS = {
    "solved": "Вы правильно ввели 18 слов. Ваша оценка - отлично",
    "spoiled": "Вы правильно ввели 16 слов. Ваша оценка - хорошо",
}


def solve_and_check(p):
    """The whole solution typed and checked, Shift+Tab from the clicked check button, then
    two crossing words spoiled: the wrong words are emptied but for the letters they share
    with right ones, and the result line changes."""
    p.wait_focus_cell(EDIT1)
    expect(p.result_line() is None, f"a result before any check: {p.result_line()!r}")
    solution = words.solution()

    for direction, number, answer, _, _ in words.WORDS:
        type_word(p, direction, number, answer.lower())
    p.wait_grid(solution, "the solution in capitals, as typed")

    p.click_button(CHECK)
    p.wait_for(lambda: p.result_line() == RESULTS["solved"], f"the result {RESULTS['solved']!r}",
               explain=lambda: f"it reads {p.result_line()!r}")
    expect(not differences(p.grid(), solution), "the check changed a right grid")
    # Nothing changed, so no cell's rule ran: the focus stays on the clicked button, and
    # Shift+Tab goes back from it along the Tab order as from a button reached by Tab.
    p.wait_focus_button(CHECK)
    p.screenshot("solved")
    p.key("shift+Tab")
    p.wait_focus_cell(EDIT7)

    right = {sq for direction, number, *_ in words.WORDS if (direction, number) not in SPOILED
             for sq in words.word_squares(direction, number)}
    typed = dict(solution)
    for direction, number in SPOILED:
        squares = words.word_squares(direction, number)
        letters = "".join(solution[sq].lower() if sq in right else WRONG_LETTER for sq in squares)
        expect(letters.upper() != words.word(direction, number)[2], f"{letters!r} is right")
        type_word(p, direction, number, letters)
        typed.update(zip(squares, letters.upper()))
    p.wait_grid(typed, "the spoiled words as typed")
    p.screenshot("spoiled")

    p.click_button(CHECK)
    p.wait_for(lambda: p.result_line() == RESULTS["spoiled"],
               f"the result {RESULTS['spoiled']!r}", explain=lambda: f"it reads {p.result_line()!r}")
    spoiled = {sq for w in SPOILED for sq in words.word_squares(*w)}
    expected = {sq: ("" if sq in spoiled and sq not in right else letter)
                for sq, letter in solution.items()}
    expect(sum(1 for t in expected.values() if not t) == 13, "13 cells should be emptied")
    p.wait_grid(expected, "the grid the second check leaves")
    p.screenshot("checked-spoiled")

    close_crossword_and_end(p)


MEMO_TYPED = " грифон"


def clue_window(p):
    """The clue window: its place and texts, the focus handed over both ways by its buttons,
    closing it (which only hides it, keeping what was typed into a memo), and closing the
    crossword window while it is shown, which ends the program."""
    p.wait_focus_cell(EDIT1)
    expect(CLUE_TITLE not in p.shown_windows(), "the clue window is shown before "
           f"{CLUES!r} was pressed")

    # "Задания" shows the clues in front, with the focus on "Кроссворд".
    p.click_button(CLUES)
    p.wait_focus_button(BACK, CLUE_TITLE)
    expect_active(p, CLUE_TITLE)
    expect_place(p, CLUE_TITLE)
    across, down = "\n".join(words.ACROSS_CLUES), "\n".join(words.DOWN_CLUES)
    expect(p.memos() == [across, down], f"the clue window's memos read {p.memos()}")
    p.check_layout(CLUE_TITLE)
    p.screenshot("clues-shown")

    # "Кроссворд" by Return: the crossword window in front, the focus back on "Задания",
    # the clue window still shown behind it.
    p.key("Return")
    p.wait_focus_button(CLUES)
    expect_active(p, PROGRAM_TITLE)
    expect(sorted(p.shown_windows()) == sorted([PROGRAM_TITLE, CLUE_TITLE]),
           f"windows shown after going back: {p.shown_windows()}")
    p.key("Tab")
    p.wait_focus_cell(EDIT8)
    p.screenshot("back-to-crossword")

    # Typing into a memo: it stays when the clue window is closed, which only hides it.
    p.click_button(CLUES)
    p.wait_focus_button(BACK, CLUE_TITLE)
    p.click_memo_end(0)
    p.wait_focus_memo(0)
    p.key("ctrl+End")
    p.type_text(MEMO_TYPED)
    p.wait_for(lambda: p.memos()[0] == across + MEMO_TYPED, "the typed text at the memo's end",
               explain=lambda: f"its last line reads {p.memos()[0].splitlines()[-1]!r}")
    p.close_window(CLUE_TITLE)
    p.wait_for(lambda: CLUE_TITLE not in p.shown_windows(), "the clue window hidden")
    p.expect_running()
    # The crossword window comes back with its last focused control, the button that
    # showed the clues.
    expect_active(p, PROGRAM_TITLE)
    p.wait_focus_button(CLUES)
    p.key("Tab")
    p.wait_focus_cell(EDIT8)
    expect(not any(p.grid().values()), "the memo's typing reached a cell")

    # Shown again as it was, the focus back in the memo.
    p.click_button(CLUES)
    p.wait_focus_memo(0)
    expect(p.memos() == [across + MEMO_TYPED, down], f"the memos read {p.memos()}")
    expect_place(p, CLUE_TITLE)
    p.screenshot("clues-again")

    close_crossword_and_end(p)


JUDGED = words.WORDS[:14]  # the check order's first 14 words
WRONG = "ъ"  # in no answer


def first_edition(p):
    """The first edition: its places, its advance rules, a check of only the first 14 words
    of the check order, and no result line."""
    expect_place(p, PROGRAM_TITLE)
    expect(p.result_line() is None and not p.texts_beside_clue_numbers(),
           f"the first edition shows texts beside the clue numbers: "
           f"{p.texts_beside_clue_numbers()}")

    # Down 1 advances letter by letter, as in the full edition.
    p.wait_focus_cell(EDIT1)
    p.type_text("герольд")
    p.wait_grid(dict(zip(DOWN_1, "ГЕРОЛЬД")), "Down 1 in capitals")

    # Across 4 has no rules but at Edit28, which with no marker leads on across.
    p.click_square(ACROSS_4[0])
    p.type_text("ф")
    p.wait_grid({ACROSS_4[0]: "Ф"}, "Ф in the first cell of Across 4")
    p.wait_focus_cell(ACROSS_4[0])
    p.click_square(EDIT28)
    p.type_text("з")
    p.wait_focus_cell(EDIT36)

    # A wrong letter in every other square.
    typed = {sq: (letter if sq in DOWN_1 else WRONG.upper())
             for sq, letter in words.solution().items()}
    p.fill_squares({sq: WRONG for sq in sorted(typed) if sq not in DOWN_1})
    p.wait_grid(typed, "a wrong letter in every square outside Down 1")
    p.screenshot("typed")

    # The judged wrong words are emptied; the right Down 1 is written back after its
    # crossing words were emptied; the last four words of the check order keep their
    # letters, except where they cross a judged word.
    p.click_button(CHECK)
    judged = {sq for w in JUDGED for sq in words.word_squares(w[0], w[1])}
    expected = {sq: (letter if sq in DOWN_1 else "" if sq in judged else letter)
                for sq, letter in typed.items()}
    kept = sorted(sq for sq, t in expected.items() if t == WRONG.upper())
    expect(len(kept) == 22, f"{len(kept)} squares only in unjudged words, not 22: {kept}")
    p.wait_grid(expected, "the grid the 14 judged words leave")
    expect(p.result_line() is None and not p.texts_beside_clue_numbers(),
           f"the first edition shows a result: {p.texts_beside_clue_numbers()}")
    p.screenshot("checked")

    # The clue window at the first edition's place.
    p.click_button(CLUES)
    p.wait_focus_button(BACK, CLUE_TITLE)
    expect_place(p, CLUE_TITLE)
    p.screenshot("clues")

    close_crossword_and_end(p)


SCENARIOS = {f.__name__: f for f in (startup_and_typing, solve_and_check, clue_window,
                                     first_edition)}
PLAYERS = {"linux": "linux_player", "windows": "windows/wine_player", "web": "web/web_player"}


def main(argv):
    if len(argv) < 2 or argv[0] not in SCENARIOS or argv[1] not in PLAYERS:
        sys.exit(__doc__ + f"\nscenarios: {', '.join(SCENARIOS)}")
    folder, module = os.path.split(PLAYERS[argv[1]])
    sys.path.insert(0, os.path.join(HERE, folder))
    player = importlib.import_module(module)
    player.run(SCENARIOS[argv[0]], argv[2:])


if __name__ == "__main__":
    main(sys.argv[1:])

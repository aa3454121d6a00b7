#!/usr/bin/python3
"""Closing the crossword panel ends the program, also while the clue panel is shown: the page
says so and offers to start again, and starting again gives a fresh game.

Usage: closing.py PAGE-FOLDER (build/web/Gryphonet)
"""

import os
import sys

sys.dont_write_bytecode = True  # nothing written next to the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gryphonet_web_e2e as e2e  # noqa: E402
from gryphonet_web_e2e import expect  # noqa: E402

ENDED_NOTE = """
  var shown = Array.prototype.filter.call(
      document.querySelectorAll('[role=status], [role=alert], #ended'), __e2e.shown);
  return shown.map(function (el) {
    return {text: el.textContent,
            buttons: Array.prototype.map.call(el.querySelectorAll('button'),
                                              function (b) { return b.textContent; })};
  });
"""


def ended_note(p):
    notes = [n for n in p.js(ENDED_NOTE) if n["text"].startswith(e2e.ENDED)]
    return notes[0] if len(notes) == 1 else None


def expect_running(p):
    expect(ended_note(p) is None, f"the page says the program ended: {ended_note(p)}")
    expect(p.panel_shown(e2e.PROGRAM_TITLE), "the crossword panel is not shown")


def main(p):
    p.wait_focus(e2e.FIRST_CELL)
    expect_running(p)
    p.type_text("гер")
    p.wait_for(lambda: p.cells()[e2e.FIRST_CELL] == "Г", "Г in the first cell")

    # The clues shown and closed: the program goes on.
    p.click_button("Задания")
    p.wait_focus("Кроссворд", e2e.CLUE_TITLE)
    p.click_close_box(e2e.CLUE_TITLE)
    p.wait_for(lambda: not p.panel_shown(e2e.CLUE_TITLE), "the clue panel hidden")
    expect_running(p)

    # The clues shown again, then the crossword's close box: the program ends.
    p.click_button("Задания")
    p.wait_focus("Кроссворд", e2e.CLUE_TITLE)
    p.click_close_box(e2e.PROGRAM_TITLE)
    p.wait_for(lambda: ended_note(p) is not None, f"the note {e2e.ENDED!r}",
               explain=lambda: f"panels shown: {p.panels()}")
    note = ended_note(p)
    expect(note["buttons"] == [e2e.RESTART], f"the note offers {note['buttons']}")
    expect(p.panels() == [], f"panels still shown after the end: {p.panels()}")
    inputs = p.js("return Array.prototype.filter.call(document.querySelectorAll("
                  "'input, textarea'), __e2e.shown).length;")
    expect(inputs == 0, f"{inputs} cells or memos still shown after the end")
    p.screenshot("ended")

    # Keys reach nothing of the ended program.
    p.key("Tab")
    p.type_text("о")
    expect(p.panels() == [], "a panel came back after the end")

    # Starting again: a fresh game with the focus in the first cell.
    box = p.js("""var caption = arguments[0];
                  var b = Array.prototype.filter.call(document.querySelectorAll('button'),
                    function (b) { return __e2e.shown(b) && b.textContent === caption; })[0];
                  var r = b.getBoundingClientRect();
                  return {x: r.left + r.width / 2, y: r.top + r.height / 2};""", e2e.RESTART)
    p.click_at(box["x"], box["y"])
    p._ready()
    p.wait_focus(e2e.FIRST_CELL)
    expect_running(p)
    expect(not any(p.cells().values()), "the new game does not start empty")
    expect(not p.panel_shown(e2e.CLUE_TITLE), "the clue panel is shown in the new game")
    p.screenshot("started-again")


if __name__ == "__main__":
    e2e.run(main)

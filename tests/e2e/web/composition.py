#!/usr/bin/python3
"""Letters from an input method or a phone's keyboard: composed one by one, composed as a
whole word, and a word put in at once without composing, each given by DevTools' own
input-method events (Input.imeSetComposition, Input.insertText). Each way leaves the same
cells, the same focus after every word and the same arrival markers (seen in where the focus
goes through the cells that follow them) as the same letters typed key by key, with a
character that Windows-1251 lacks landing as '?'. In Firefox the same through its own text
input processor and its insertText command; in WebKit the letters one by one through GTK's own
input method.

Usage: composition.py PAGE-FOLDER (build/web/Gryphonet)
"""

import os
import sys

sys.dont_write_bytecode = True  # nothing written next to the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gryphonet_web_e2e as e2e  # noqa: E402
from gryphonet_web_e2e import expect  # noqa: E402

# Words typed from a clicked cell: Down 1 marks the cells it leads into, Across 1 then runs
# through a marked cell, and Across 8 has a letter that the code page lacks.
STEPS = [
    (("down", 1), "герольд"),
    (("across", 1), "орел"),
    (("across", 8), "гöрб"),
]
# What keys typing them leaves (the first step alone is stated: the rest must agree with it).
DOWN_1 = "ГЕРОЛЬД"
ACROSS_8 = ["Г", "?", "Р", "Б"]


# Firefox's own input-method events: its text input processor (what its own tests of input
# methods use) composes and commits; a content command puts text in without composing.
FIREFOX_IME = r"""
  var kind = arguments[0], text = arguments[1];
  if (kind === 'insert') return window.windowUtils.sendContentCommandEvent('insertText', null, text);
  // One processor for the page, kept in the system's sandbox (a composition lasts across calls).
  var tip = globalThis.__e2eTip || (globalThis.__e2eTip =
      Cc['@mozilla.org/text-input-processor;1'].createInstance(Ci.nsITextInputProcessor));
  if (!tip.beginInputTransactionForTests(window)) throw new Error('no input transaction');
  if (kind === 'commit') return tip.commitCompositionWith(text);
  tip.setPendingCompositionString(text);
  tip.appendClauseToPendingComposition(text.length, tip.ATTR_RAW_CLAUSE);
  tip.setCaretInPendingComposition(text.length);
  tip.flushPendingComposition();
"""


def compose(p, text):
    """Shows text as being composed in the focused element."""
    if p.engine == "firefox":
        p.driver.system_script(FIREFOX_IME, "compose", text)
    else:
        p.driver.execute_cdp_cmd("Input.imeSetComposition", {
            "text": text, "selectionStart": len(text), "selectionEnd": len(text)})


def commit(p, text):
    """Ends the composition with text (Chromium: puts text in as the input method's)."""
    if p.engine == "firefox":
        p.driver.system_script(FIREFOX_IME, "commit", text)
    else:
        p.driver.execute_cdp_cmd("Input.insertText", {"text": text})


def keys(p, text):
    if p.engine != "chromium":
        return p.type_text(text)
    for letter in text:
        p.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {
            "type": "keyDown", "key": letter, "text": letter, "unmodifiedText": letter})
        p.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": "keyUp", "key": letter})


def composed_letters(p, text):
    """Each letter composed, then committed (in WebKit by GTK's own input method, its
    Unicode entry: Ctrl+Shift+U, the letter's code shown as it is composed, Space)."""
    for letter in text:
        if p.engine == "webkit":
            p.key("ctrl+shift+u")
            p.type_text("%x" % ord(letter))
            p.key("Space")
            continue
        compose(p, letter)
        commit(p, letter)


def composed_word(p, text):
    """The word composed letter by letter in the focused cell, then committed as a whole."""
    for n in range(1, len(text) + 1):
        compose(p, text[:n])
    commit(p, text)


def whole_word(p, text):
    """The word put in at once, as a phone's keyboard puts in a word it guessed."""
    if p.engine == "firefox":
        p.driver.system_script(FIREFOX_IME, "insert", text)
    else:
        p.driver.execute_cdp_cmd("Input.insertText", {"text": text})


# The ways, each with what an engine needs for it.
WAYS = [("keys", keys, None), ("composed letters", composed_letters, None),
        ("composed word", composed_word, "word composition"),
        ("whole word", whole_word, "text insertion")]


def play(p, put_in):
    """Each step from its first cell; the cells and the focus after every step."""
    seen = []
    for (direction, number), text in STEPS:
        squares = e2e.word_squares(direction, number)
        p.click_square(*squares[0])
        p.wait_focus(e2e.cell_name(squares[0]))
        put_in(p, text)
        last = e2e.cell_name(squares[-1])
        # The focus leaves the first cell once the first letter has landed; the word ends
        # where the rules leave it, which the last letter's cell decides.
        p.wait_for(lambda: p.grid()[squares[-1]] != "", f"{text!r} down to its last cell",
                   explain=lambda: f"the word reads {[p.grid()[sq] for sq in squares]}")
        seen.append({"cells": p.cells(), "focus": p.focused(), "last": last})
    return seen


def main(p):
    results = {}
    for name, put_in, needs in [w for w in WAYS if not (w[2] and p.lacks(w[2]))]:
        if results:
            p.open()
            p.wait_focus(e2e.FIRST_CELL)
        results[name] = play(p, put_in)
        p.screenshot(name.replace(" ", "-"))
    typed = results["keys"]
    down_1 = e2e.word_squares("down", 1)
    across_8 = e2e.word_squares("across", 8)
    expect([typed[0]["cells"][e2e.cell_name(sq)] for sq in down_1] == list(DOWN_1),
           f"keys typed Down 1 as {[typed[0]['cells'][e2e.cell_name(sq)] for sq in down_1]}")
    expect([typed[2]["cells"][e2e.cell_name(sq)] for sq in across_8] == ACROSS_8,
           f"keys typed Across 8 as {[typed[2]['cells'][e2e.cell_name(sq)] for sq in across_8]}")
    for name, seen in results.items():
        for step, (want, got) in enumerate(zip(typed, seen)):
            text = STEPS[step][1]
            differ = {n: (want["cells"][n], v) for n, v in got["cells"].items()
                      if want["cells"][n] != v}
            expect(not differ, f"{name}: after {text!r} cells differ from typed keys "
                   f"(keys, {name}): {differ}")
            expect(got["focus"] == want["focus"], f"{name}: after {text!r} the focus is "
                   f"{got['focus']}, typed keys leave it {want['focus']}")


if __name__ == "__main__":
    e2e.run(main)

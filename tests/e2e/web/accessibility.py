#!/usr/bin/python3
"""What assistive technology finds in the page: an axe-core audit with no serious or critical
violation at start, after a check and with the clues shown; every cell named after its place in
its words, the pictures with their text, the result line announced.

Usage: accessibility.py PAGE-FOLDER [--first-edition]
The audit's script is $AXE_CORE (axe.min.js of the axe-core package).
"""

import json
import os
import sys

sys.dont_write_bytecode = True  # nothing written next to the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gryphonet_web_e2e as e2e  # noqa: E402
from gryphonet_web_e2e import expect  # noqa: E402

ACROSS_1 = e2e.word_squares("across", 1)
CROSSING = "По горизонтали 1, буква 3 из 4; по вертикали 1, буква 2 из 7"
BAD = ("serious", "critical")
AUDIT = """
  var done = arguments[arguments.length - 1];
  axe.run(document, {resultTypes: ['violations']}).then(function (r) {
    done(r.violations.map(function (v) {
      return {id: v.id, impact: v.impact, help: v.help,
              nodes: v.nodes.map(function (n) { return n.target.join(' '); })};
    }));
  }, function (e) { done({error: String(e)}); });
"""
CONTROLS = """
  var p = __e2e.panel(arguments[0]);
  return {
    names: Array.prototype.map.call(p.querySelectorAll('.client input'),
                                    function (el) { return el.getAttribute('aria-label'); }),
    buttons: Array.prototype.map.call(p.querySelectorAll('.client button'),
                                      function (el) { return el.textContent; }),
    pictures: Array.prototype.map.call(p.querySelectorAll('.client img'),
                                       function (el) { return el.alt; }),
    labels: Array.prototype.map.call(p.querySelectorAll('.client .label'), function (el) {
      return {text: el.textContent, live: el.getAttribute('aria-live') ||
              (el.getAttribute('role') === 'status' ? 'polite' : null)};
    }),
    panel: {role: p.getAttribute('role'),
            name: p.getAttribute('aria-label') ||
                  (document.getElementById(p.getAttribute('aria-labelledby')) || {}).textContent}
  };
"""


def audit(p, when, seen):
    if not p.js("return !!window.axe;"):
        path = os.environ.get("AXE_CORE", "")
        expect(os.path.isfile(path), f"no axe-core script at AXE_CORE={path!r}")
        with open(path, encoding="utf-8") as f:
            p.driver.execute_script(f.read())
    violations = p.driver.execute_async_script(AUDIT)
    expect(isinstance(violations, list), f"the audit failed: {violations}")
    for v in violations:
        print(f"axe, {when}: {v['impact']} {v['id']}: {v['help']} ({len(v['nodes'])} elements: "
              f"{', '.join(v['nodes'][:3])})")
        seen.add(v["id"])
    bad = [v for v in violations if v["impact"] in BAD]
    expect(not bad, f"serious or critical violations {when}: {json.dumps(bad, ensure_ascii=False)}")


def main(p):
    first = "--first-edition" in sys.argv[2:]
    if first:
        p.scenario += "-first-edition"  # screenshots of its own
    seen = set()
    p.wait_focus(e2e.FIRST_CELL)
    audit(p, "at start", seen)

    # The names a screen reader reads.
    c = p.js(CONTROLS, e2e.PROGRAM_TITLE)
    expect(c["panel"] == {"role": "dialog", "name": e2e.PROGRAM_TITLE}, f"the panel is {c['panel']}")
    names = {e2e.cell_name(square) for square in e2e.solution()} | {e2e.FILLER}
    expect(len(c["names"]) == 107 and set(c["names"]) == names,
           f"{len(c['names'])} cells; unexpected names: {sorted(set(c['names']) ^ names)}")
    expect(CROSSING in c["names"], f"no cell named {CROSSING!r}")
    expect(sorted(c["buttons"]) == ["Задания", "Проверить"], f"buttons {c['buttons']}")
    expect(c["pictures"] == ["Грифон"] * 3, f"the pictures' texts {c['pictures']}")
    numbers = sorted(label["text"] for label in c["labels"] if label["text"].isdigit())
    expect(numbers == sorted("112233445566778899"), f"clue-number labels {numbers}")

    # Typing a word: the focus moves on to named cells holding the typed letters.
    p.click_square(*ACROSS_1[0])
    p.wait_focus(e2e.cell_name(ACROSS_1[0]))
    p.type_text("орел")
    p.wait_focus(e2e.cell_name(ACROSS_1[-1]))
    f = p.focused()
    expect(f["tag"] == "input" and f["value"] == "Л", f"the focused cell is {f}")
    grid = p.grid()
    expect([grid[q] for q in ACROSS_1] == list("ОРЕЛ"), f"Across 1 reads {[grid[q] for q in ACROSS_1]}")

    # A wrong Down 1 beside the right Across 1; the check empties it, and the full edition
    # announces its result line.
    p.click_square(*e2e.word_squares("down", 1)[0])
    p.type_text("ъ")
    p.wait_for(lambda: p.cells()[e2e.FIRST_CELL] == "Ъ", "Ъ in the first cell")
    p.click_button("Проверить")
    p.wait_for(lambda: p.cells()[e2e.FIRST_CELL] == "", "the wrong Down 1 emptied")
    if first:
        texts = [label for label in p.js(CONTROLS, e2e.PROGRAM_TITLE)["labels"]
                 if not label["text"].isdigit()]
        expect(not texts, f"the first edition shows a text after the check: {texts}")
    else:
        p.wait_for(lambda: p.label_starting(e2e.RESULT) is not None, "the result line")
        lines = [label for label in p.js(CONTROLS, e2e.PROGRAM_TITLE)["labels"]
                 if label["text"].startswith(e2e.RESULT)]
        expect(lines == [{"text": "Вы правильно ввели 1 слов. Ваша оценка - плохо",
                          "live": "polite"}] or (len(lines) == 1 and lines[0]["live"] == "assertive"),
               f"the result line is {lines}, not a live region reading the 1-word result")
    audit(p, "after a check", seen)

    # The clues: the panel and its controls are named too.
    p.click_button("Задания")
    p.wait_focus("Кроссворд", e2e.CLUE_TITLE)
    c = p.js(CONTROLS, e2e.CLUE_TITLE)
    expect(c["panel"] == {"role": "dialog", "name": e2e.CLUE_TITLE}, f"the clue panel is {c['panel']}")
    expect(c["buttons"] == ["Кроссворд"], f"the clue panel's buttons {c['buttons']}")
    memos = p.js("""return Array.prototype.map.call(
        __e2e.panel(arguments[0]).querySelectorAll('.client textarea'), function (el) {
          var by = el.getAttribute('aria-labelledby');
          return el.getAttribute('aria-label') ||
                 (by && document.getElementById(by) ? document.getElementById(by).textContent : '');
        });""", e2e.CLUE_TITLE)
    expect(len(memos) == 2 and all(memos) and memos[0] != memos[1],
           f"the memos are named {memos}, not each by a name of its own")
    audit(p, "with the clues shown", seen)
    p.screenshot("audited")
    print(f"axe: no serious or critical violation; lesser ones: {sorted(seen) or 'none'}")


if __name__ == "__main__":
    e2e.run(main)

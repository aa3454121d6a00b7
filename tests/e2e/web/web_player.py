"""The web player of the end-to-end scenarios (../scenarios.py): the page in the browser
engine GRYPHONET_WEB_ENGINE names (gryphonet_web_e2e.py: Chromium, the default, Firefox or
WebKit), WebDriver input, the page's elements read back. It offers
what the Linux player does (../linux_player.py says what each means); a window is a panel
of the page.

Arguments: PAGE-FOLDER (build/web/Gryphonet or build/web/GryphonetFirst)

Web-only tests import this module for the same means: ``Player(page)`` on an opened
``gryphonet_web_e2e.Page``.
"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gryphonet_web_e2e as e2e  # noqa: E402
from gryphonet_web_e2e import expect  # noqa: E402

# The clue panel's controls: selector, name or text, (x, y, width, height) in its client area.
CLUE_LAYOUT = [
    ("button", "Кроссворд", (8, 8, 129, 25)),
    ("textarea:nth-of-type(1)", None, (8, 48, 657, 153)),
    ("textarea:nth-of-type(2)", None, (8, 232, 657, 153)),
]
# What the page shows once the program has ended: the note and its buttons.
ENDED_NOTE = """
  var shown = Array.prototype.filter.call(
      document.querySelectorAll('[role=status], [role=alert], #ended'), __e2e.shown);
  return shown.map(function (el) {
    return {text: el.textContent,
            buttons: Array.prototype.map.call(el.querySelectorAll('button'),
                                              function (b) { return b.textContent; })};
  });
"""


class Player:
    def __init__(self, page):
        self.p = page
        self.edition = e2e.linux.edition_of(page.folder)
        self.key, self.type_text = page.key, page.type_text
        self.wait_for, self.screenshot = page.wait_for, page.screenshot

    # -- windows

    def shown_windows(self):
        return sorted(panel["title"] for panel in self.p.panels())

    def active_window(self):
        active = self.p.active_panels()
        return active[0] if len(active) == 1 and self.p.front_panel() == active[0] else None

    def window_place(self, caption):
        at = self.p.js("return __e2e.panelRect(arguments[0]);", caption)
        return round(at["x"]), round(at["y"])

    # -- read-back

    def cell_count(self):
        return self.p.js("return __e2e.cellCount(arguments[0]);", e2e.PROGRAM_TITLE)

    def grid(self):
        return self.p.grid()

    def wait_grid(self, want, what, timeout=10):
        self.p.wait_for(lambda: not e2e.differences(self.p.grid(), want), what, timeout,
                        lambda: f"differences (got, want): {e2e.differences(self.p.grid(), want)}")

    def wait_focus_cell(self, square, timeout=5):
        self.p.wait_focus(e2e.cell_name(square), timeout=timeout)

    def wait_focus_button(self, text, caption=e2e.PROGRAM_TITLE, timeout=5):
        self.p.wait_focus(text, caption, timeout, tag="button")

    def wait_focus_memo(self, index, timeout=5):
        there = ("return document.activeElement === __e2e.panel(arguments[0])"
                 ".querySelectorAll('.client textarea')[arguments[1]];")
        self.p.wait_for(lambda: self.p.js(there, e2e.CLUE_TITLE, index),
                        f"the focus in memo {index + 1}", timeout,
                        lambda: f"it is on {self.p.describe_focus()}")

    def selection(self):
        f = self.p.focused()
        expect(f is not None, "nothing has the focus")
        return f["start"], f["end"]

    def memos(self):
        return self.p.memos()

    def result_line(self):
        return self.p.label_starting(e2e.RESULT)

    def texts_beside_clue_numbers(self):
        return [t for t in self.p.labels() if t and not t.isdigit()]

    def check_layout(self, caption):
        if caption == e2e.CLUE_TITLE:
            for selector, name, place in CLUE_LAYOUT:
                at = self.p.box(caption, selector, name)
                expect(at == place, f"{selector} {name or ''} of the clue panel is at {at}, "
                       f"not {place}")
            return
        expect(self.p.driver.title == e2e.PROGRAM_TITLE, f"the page's title {self.p.driver.title!r}")
        at = self.p.js("return __e2e.panelRect(arguments[0]);", caption)
        expect((at["width"], at["height"]) == (485, 559), f"the crossword panel is {at}")
        for column, row in [(12, 0), (10, 1), (0, 24), (4, 26)]:
            x, y, w, h = self.p.box(caption, "input", e2e.cell_name((column, row)))
            expect((x, y) == (e2e.GRID_X + e2e.SQUARE * column, e2e.GRID_Y + e2e.SQUARE * row)
                   and w == 17 and h in (16, 17),
                   f"the cell of square {(column, row)} is at {(x, y)}, {w} x {h}")
        for text, place in e2e.BUTTONS.items():
            at = self.p.box(caption, "button", text)
            expect(at == place, f"the button {text!r} is at {at}, not {place}")
        labmark = self.p.control_text("LabMark")
        expect(labmark == ("" if self.edition == "full" else None),
               f"LabMark reads {labmark!r} at the start")

    # -- input

    def click_square(self, square):
        self.p.click_square(*square)

    def click_button(self, text, caption=e2e.PROGRAM_TITLE):
        self.p.click_button(text, caption)

    def click_memo_end(self, index):
        x, y, w, h = self.p.box(e2e.CLUE_TITLE, CLUE_LAYOUT[1 + index][0])
        self.p.click_client(x + w - 20, y + h - 10, e2e.CLUE_TITLE)

    def fill_squares(self, letters):
        for square, letter in letters.items():
            self.p.click_square(*square)
            self.p.key("End", "shift+Home")
            self.p.type_text(letter)

    def close_window(self, caption):
        self.p.click_close_box(caption)

    def ended_note(self):
        notes = [n for n in self.p.js(ENDED_NOTE) if n["text"].startswith(e2e.ENDED)]
        return notes[0] if len(notes) == 1 else None

    def expect_running(self):
        expect(self.ended_note() is None, f"the page says the program ended: {self.ended_note()}")
        expect(self.p.panel_shown(e2e.PROGRAM_TITLE), "the crossword panel is not shown")

    def expect_end(self):
        """The page says the program ended and offers to start it again; nothing of the
        ended program stays or takes keys; starting again gives a fresh game."""
        self.p.wait_for(lambda: self.ended_note() is not None, f"the note {e2e.ENDED!r}",
                        explain=lambda: f"panels shown: {self.p.panels()}")
        note = self.ended_note()
        expect(note["buttons"] == [e2e.RESTART], f"the note offers {note['buttons']}")
        expect(self.p.panels() == [], f"panels still shown after the end: {self.p.panels()}")
        inputs = self.p.js("return Array.prototype.filter.call(document.querySelectorAll("
                           "'input, textarea'), __e2e.shown).length;")
        expect(inputs == 0, f"{inputs} cells or memos still shown after the end")
        self.p.screenshot("ended")
        self.p.key("Tab")
        self.p.type_text("о")
        expect(self.p.panels() == [], "a panel came back after the end")

        box = self.p.js("""var caption = arguments[0];
                  var b = Array.prototype.filter.call(document.querySelectorAll('button'),
                    function (b) { return __e2e.shown(b) && b.textContent === caption; })[0];
                  var r = b.getBoundingClientRect();
                  return {x: r.left + r.width / 2, y: r.top + r.height / 2};""", e2e.RESTART)
        self.p.click_at(box["x"], box["y"])
        self.p._ready()
        self.p.wait_focus(e2e.FIRST_CELL)
        self.expect_running()
        expect(not any(self.p.cells().values()), "the new game does not start empty")
        expect(not self.p.panel_shown(e2e.CLUE_TITLE), "the clue panel is shown in the new game")
        self.p.screenshot("started-again")



def run(scenario, argv):
    """Runs scenario(player) on the page of the folder argv names."""
    name = f"{scenario.__name__}-{e2e.linux.edition_of(argv[0]) if argv else 'full'}"
    e2e.run(lambda page: scenario(Player(page)), argv=argv, name=name)

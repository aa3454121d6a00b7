"""The Linux player of the end-to-end scenarios (scenarios.py): the Qt program on a private
X server and D-Bus session (gryphonet_e2e.py), X input through xdotool, read-back through
AT-SPI.

Every backend's player offers what ``Player`` does here, with the same meaning:

    edition                       "full" or "first"
    shown_windows()               captions of the program's shown windows
    active_window()               caption of the active window, or None
    window_place(caption)         (x, y) of the window's outer corner on the screen
    cell_count(), grid()          the crossword window's cells; {square: text}
    wait_grid(want, what)         waits until the cells at want's squares hold its texts
    wait_focus_cell(square)       waits for the focus on that cell
    wait_focus_button(text, caption=crossword), wait_focus_memo(index)
    selection()                   (start, end) of the focused cell's selection
    memos()                       the clue window's memo texts, lines joined by "\\n"
    result_line()                 the text of the label starting "Вы правильно", or None
    texts_beside_clue_numbers()   the crossword window's labels but the clue numbers
    check_layout(caption)         the backend's own read of the window's layout
    click_square(square), click_button(text, caption=crossword), click_memo_end(index)
    fill_squares(letters)         into each square of {square: letter}: a click, its text
                                  selected, the letter typed
    key(*keys)                    xdotool names: "Tab", "shift+Tab", "Return", "End"...
    type_text(text)
    close_window(caption)         as the window system closes it
    expect_running(), expect_end()  the program goes on; it ended as it should
    wait_for(condition, what, timeout=5, explain=None), screenshot(name)
"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gryphonet_e2e as e2e  # noqa: E402
from gryphonet_e2e import Failure, expect  # noqa: E402

CLUE_TITLE = "Задания коссворда"
# The clue window's "Кроссворд" in its client area (x, y, width, height).
CLUE_BUTTONS = {"Кроссворд": (8, 8, 129, 25)}


class Player:
    def __init__(self, session):
        self.s = session
        self.edition = e2e.edition_of(session.program)
        self.atspi = session.atspi
        self.key, self.type_text = session.key, session.type_text
        self.wait_for, self.screenshot = session.wait_for, session.screenshot

    # -- windows

    def _x_window(self, caption):
        hits = [w for w in self.s.visible_windows() if self.s.window_name(w) == caption]
        expect(len(hits) == 1, f"{len(hits)} visible windows titled {caption!r}")
        return hits[0]

    def shown_windows(self):
        return sorted(self.s.window_name(w) for w in self.s.visible_windows())

    def active_window(self):
        active = [t for t, f in self.s.frames().items()
                  if f.getState().contains(self.atspi.STATE_ACTIVE)]
        focused = self.s.focused_window()
        x_focus = [t for t in active if self._x_window(t) == focused]
        return x_focus[0] if len(x_focus) == 1 else None

    def window_place(self, caption):
        return self.s.window_position(self._x_window(caption))

    # -- read-back

    def _cells(self):
        frame = self.s.frames().get(e2e.PROGRAM_TITLE)
        expect(frame is not None, "the crossword window is not shown")
        cells = {}
        for o in self.s.objects(self.atspi.ROLE_TEXT, frame):
            if o.getState().contains(self.atspi.STATE_EDITABLE):
                expect(o.name not in cells, f"two cells are named {o.name!r}")
                cells[o.name] = o
        return cells

    def cell_count(self):
        return len(self._cells())

    def grid(self):
        return e2e.by_square({name: self.s.text(cell) for name, cell in self._cells().items()})

    def wait_grid(self, want, what, timeout=10):
        def explain():
            got = self.grid()
            return "differences (got, want): " + str(
                {sq: (got[sq], t) for sq, t in sorted(want.items()) if got[sq] != t})
        def there():
            got = self.grid()
            return all(got[sq] == t for sq, t in want.items())
        self.wait_for(there, what, timeout, explain)

    def wait_focus_cell(self, square, timeout=5):
        self.s.wait_focus(e2e.cell_name(square), self.atspi.ROLE_TEXT, timeout)

    def wait_focus_button(self, text, caption=e2e.PROGRAM_TITLE, timeout=5):
        self.s.wait_focus_on_button(text, timeout)
        self.wait_for(lambda: self.active_window() == caption, f"{caption!r} active", timeout)

    def _memo_objects(self):
        frame = self.s.frames().get(CLUE_TITLE)
        expect(frame is not None, "the clue window is not shown")
        return [o for o in self.s.objects(self.atspi.ROLE_TEXT, frame)]

    def wait_focus_memo(self, index, timeout=5):
        def there():
            memos = self._memo_objects()
            return (len(memos) > index
                    and memos[index].getState().contains(self.atspi.STATE_FOCUSED))
        self.wait_for(there, f"the focus in memo {index + 1}", timeout,
                      lambda: f"it is on {self.s.describe_focus()}")

    def selection(self):
        focused = self.s.focused()
        expect(focused is not None, "nothing has the focus")
        text = focused.queryText()
        if text.getNSelections():
            start, end = text.getSelection(0)
            return start, end
        return text.caretOffset, text.caretOffset

    def memos(self):
        return [self.s.text(o) for o in self._memo_objects()]

    def result_line(self):
        return self.s.label_starting("Вы правильно")

    def texts_beside_clue_numbers(self):
        return [n for n in self.s.labels() if n and not n.isdigit()]

    def _box(self, obj, caption):
        box = obj.queryComponent().getExtents(self.atspi.DESKTOP_COORDS)
        left, top = self.s.window_position(self._x_window(caption))
        return box.x - left, box.y - top, box.width, box.height

    def check_layout(self, caption):
        """The buttons where the layout puts them, as AT-SPI reports them."""
        places = e2e.BUTTONS if caption == e2e.PROGRAM_TITLE else CLUE_BUTTONS
        frame = self.s.frames()[caption]
        for text, place in places.items():
            hits = [o for o in self.s.objects(self.atspi.ROLE_PUSH_BUTTON, frame)
                    if o.name == text]
            expect(len(hits) == 1, f"{len(hits)} buttons {text!r} in {caption!r}")
            at = self._box(hits[0], caption)
            expect(at == place, f"the button {text!r} of {caption!r} is at {at}, not {place}")

    # -- input

    def click_square(self, square):
        self.s.click_square(*square)

    def click_button(self, text, caption=e2e.PROGRAM_TITLE):
        frame = self.s.frames()[caption]
        hits = [o for o in self.s.objects(self.atspi.ROLE_PUSH_BUTTON, frame) if o.name == text]
        expect(len(hits) == 1, f"{len(hits)} buttons {text!r} in {caption!r}")
        x, y, width, height = self._box(hits[0], caption)
        self.s.click(x + width // 2, y + height // 2, self._x_window(caption))

    def click_memo_end(self, index):
        memo = self._memo_objects()[index]
        x, y, width, height = self._box(memo, CLUE_TITLE)
        self.s.click(x + width - 20, y + height - 10, self._x_window(CLUE_TITLE))

    def fill_squares(self, letters):
        """Clicks into each square of letters ({square: letter}), selects what the cell
        holds and types the letter: one xdotool run for all."""
        window = str(self.s.window)
        chain = []
        for square, letter in letters.items():
            x, y = e2e.square_centre(*square)
            chain += ["mousemove", "--sync", "--window", window, str(x), str(y), "click", "1",
                      "key", "End", "shift+Home", e2e._keysym(letter), "sleep", "0.02"]
        self.s._run(["xdotool", *chain])

    def close_window(self, caption):
        window = self._x_window(caption)
        self.s.close_window(window)
        if caption == e2e.PROGRAM_TITLE:
            return
        # There is no window manager on the private display: the focus goes back to the
        # crossword window as a window manager would hand it over.
        self.wait_for(lambda: window not in self.s.visible_windows(), f"{caption!r} hidden")
        self.s._run(["xdotool", "windowfocus", "--sync", str(self._x_window(e2e.PROGRAM_TITLE))])

    def expect_running(self):
        expect(self.s.proc.poll() is None,
               f"the program ended with code {self.s.proc.returncode}")

    def expect_end(self):
        code = self.s.wait_exit()
        expect(code == 0, f"the program exited with code {code} after its window was closed")



def run(scenario, argv):
    """Runs scenario(player) with the program argv names (PATH-TO-PROGRAM)."""
    def main(session):
        session.scenario = f"{scenario.__name__}-{e2e.edition_of(session.program)}"
        scenario(Player(session))
    e2e.run(main, argv)


__all__ = ["Player", "run", "Failure"]

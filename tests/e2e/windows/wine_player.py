"""The Windows player of the end-to-end scenarios (../scenarios.py): the Windows program
under Wine on the X server of a Wine session (wine_e2e.py), X input into Wine through
xdotool, read-back through the Win32 API by readback.exe. It offers what the Linux player
does (../linux_player.py says what each means).

Arguments: --session DIR --readback readback.exe [--dpi 96] [--close x|win32] PROGRAM.exe

The program and its read-back tool come from the arguments, so the scenarios run for any
build (the 64-bit and the 32-bit one). --close says how the window system closes a window:
x (default) a WM_DELETE_WINDOW message to its X window, as a window manager sends it; win32
a WM_CLOSE message posted to it.
"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wine_e2e as e2e  # noqa: E402
from wine_e2e import expect  # noqa: E402

RESULT = "Вы правильно"
# The clue window's controls: class, place and size in its client area.
CLUE_LAYOUT = [("button", (8, 8, 129, 25)), ("edit", (8, 48, 657, 153)),
               ("edit", (8, 232, 657, 153))]


def box(control):
    p = control["place"]
    return p["x"], p["y"], p["width"], p["height"]


def memos(window):
    """The clue window's memos, top to bottom."""
    return sorted(e2e.memos(window), key=lambda c: c["place"]["y"])


def statics(window):
    return [c for c in window["controls"] if c["class"].lower() == "static"]


class Player:
    def __init__(self, session, close):
        self.s = session
        self.edition = e2e.linux_e2e.edition_of(session.program)
        self.close = close
        self.key, self.type_text = session.key, session.type_text
        self.wait_for, self.screenshot = session.wait_for, session.screenshot

    def _window(self, caption=e2e.PROGRAM_TITLE):
        return self.s.window(caption)

    # -- windows

    def shown_windows(self):
        return sorted(w["caption"] for w in self.s.windows() if w["visible"])

    def active_window(self):
        front = [w["caption"] for w in self.s.windows() if w["visible"] and w["foreground"]]
        return front[0] if len(front) == 1 else None

    def window_place(self, caption):
        frame = self._window(caption)["frame"]
        return frame["x"], frame["y"]

    # -- read-back

    def cell_count(self):
        w = self._window()
        return len(e2e.cells(w, self.s.scale(w)))

    def grid(self):
        w = self._window()
        return e2e.grid(w, self.s.scale(w))

    def wait_grid(self, want, what, timeout=10):
        self.s.wait_grid(e2e.PROGRAM_TITLE, want, what, timeout)

    def wait_focus_cell(self, square, timeout=10):
        self.s.wait_focus_on_cell(e2e.PROGRAM_TITLE, square, timeout)

    def wait_focus_button(self, text, caption=e2e.PROGRAM_TITLE, timeout=10):
        self.s.wait_focus_on_button(caption, text, timeout)

    def wait_focus_memo(self, index, timeout=10):
        place = CLUE_LAYOUT[1 + index][1]
        self.s.wait_focus(e2e.CLUE_TITLE, lambda w, c: box(c) == place,
                          f"the focus in memo {index + 1}", timeout)

    def selection(self):
        focused = e2e.focused(self._window())
        expect(focused is not None, "nothing in the crossword window has the focus")
        return tuple(focused["selection"])

    def memos(self):
        return [c["text"].replace("\r\n", "\n") for c in memos(self._window(e2e.CLUE_TITLE))]

    def result_line(self):
        hits = [c["text"] for c in statics(self._window()) if c["text"].startswith(RESULT)]
        expect(len(hits) <= 1, f"{len(hits)} texts start {RESULT!r}")
        return hits[0] if hits else None

    def texts_beside_clue_numbers(self):
        return [c["text"] for c in statics(self._window())
                if c["text"] and not c["text"].isdigit()]

    def check_layout(self, caption):
        w = self._window(caption)
        if caption == e2e.CLUE_TITLE:
            frame = w["frame"]
            expect((frame["width"], frame["height"]) == (696, 480),
                   f"the clue window's outer size is {frame['width']} x {frame['height']}")
            got = [(c["class"].lower(), box(c)) for c in w["controls"]]
            expect(sorted(got) == sorted(CLUE_LAYOUT), f"the clue window's controls: {got}")
            return
        frame = w["frame"]
        expect((frame["width"], frame["height"]) == (485, 559),
               f"the crossword window's outer size is {frame['width']} x {frame['height']}")
        # Every cell at its square, 17 x 16; Edit1 and Edit27 one pixel taller.
        cells = e2e.cells(w)
        missing = sorted(e2e.all_squares() - set(cells))
        expect(not missing, f"no cells at {missing}")
        sizes = {sq: (c["place"]["width"], c["place"]["height"]) for sq, c in cells.items()}
        tall = sorted(sq for sq, size in sizes.items() if size == (17, 17))
        expect(tall == sorted([e2e.EDIT1, (8, 8)]), f"17 x 17 cells at {tall}")
        odd = {sq: size for sq, size in sizes.items() if size not in ((17, 16), (17, 17))}
        expect(not odd, f"cells of other sizes: {odd}")
        result_places = [c for c in w["controls"]
                         if (c["place"]["x"], c["place"]["y"]) == e2e.LAB_MARK_PLACE]
        expect(len(result_places) == (1 if self.edition == "full" else 0),
               f"{len(result_places)} controls at the result line's place")

    # -- input

    def click_square(self, square):
        self.s.click_cell(e2e.PROGRAM_TITLE, square)

    def click_button(self, text, caption=e2e.PROGRAM_TITLE):
        self.s.click_button(caption, text)

    def click_memo_end(self, index):
        memo = memos(self._window(e2e.CLUE_TITLE))[index]
        self.s.click_control(memo, dx=memo["place"]["width"] - 20,
                             dy=memo["place"]["height"] - 10)

    def fill_squares(self, letters):
        cells = e2e.cells(self._window())
        chain = []
        for square, letter in letters.items():
            at = cells[square]["screen"]
            chain += ["mousemove", "--sync", str(at["x"] + 8), str(at["y"] + 8), "click", "1",
                      "sleep", "0.05", "key", "End", "shift+Home",
                      e2e.linux_e2e._keysym(letter), "sleep", "0.05"]
        self.s.xdotool_chain(chain)

    def close_window(self, caption):
        if self.close == "win32":
            self.s.close_win32(caption)
        else:
            self.s.close_x(caption)

    def expect_running(self):
        expect(self.s.proc.poll() is None,
               f"the program ended with code {self.s.proc.returncode}")

    def expect_end(self):
        code = self.s.wait_exit()
        expect(code == 0, f"the program exited with code {code} after its window was closed "
               f"({'WM_CLOSE' if self.close == 'win32' else 'WM_DELETE_WINDOW'})")



def run(scenario, argv):
    """Runs scenario(player) with the player's arguments argv (see the module's text)."""
    close = "x"
    if "--close" in argv:
        at = argv.index("--close")
        close = argv[at + 1]
        argv = argv[:at] + argv[at + 2:]
        if close not in ("x", "win32"):
            sys.exit(f"--close {close}: x or win32")

    def main(session):
        suffix = "" if close == "x" else "-" + close
        session.scenario = f"{scenario.__name__}-{e2e.linux_e2e.edition_of(session.program)}{suffix}"
        session.start()
        scenario(Player(session, close))
    e2e.run(main, argv)

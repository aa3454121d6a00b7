"""End-to-end driving of Gryphonet on a private X server.

A scenario calls ``run(main)`` with a function that receives a started ``Session``:

    def main(s):
        s.wait_focus("По вертикали 1, буква 1 из 7")
        s.type_text("герольд")
        ...

    if __name__ == "__main__":
        gryphonet_e2e.run(main)

``run`` works in two stages.  The outer stage starts ``Xvfb`` on a free display (:57..:69),
makes a private XDG_RUNTIME_DIR and runs the same script again under ``dbus-run-session``, so
the session bus, the accessibility bus and its registry belong to this run alone and end with
it.  The inner stage starts the program with accessibility switched on, waits for its window
and hands a ``Session`` to the scenario.  Whatever happens, the outer stage then stops the
inner one, ends any process still running in the private environment (found by its
XDG_RUNTIME_DIR), stops Xvfb and removes the private directory.

Input goes through xdotool (XTEST).  Letters are typed as single key presses of keysyms that the
keyboard map already holds: a Russian group is added with ``setxkbmap -layout us,ru`` before the
program starts, so neither xdotool nor the program ever sees the keyboard map change mid-word.
State is read back through AT-SPI (pyatspi) with the AT-SPI cache switched off, so every read
asks the program.

The inner stage runs under /usr/bin/python3, Debian's interpreter, which has pyatspi and
python3-xlib.
"""

import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import traceback

PROGRAM_TITLE = "Кроссворд по теме: Герб Грифоновых"
DISPLAYS = range(57, 70)
PYTHON = "/usr/bin/python3"  # for the inner stage: Debian's, with pyatspi and python3-xlib
MARK = "GRYPHONET_E2E_INNER"  # set by the outer stage for the inner one: the Xvfb display
DEFAULT_SCREENSHOT_DIR = "/tmp/gryphonet-e2e"
SCENARIO_TIME_LIMIT = 90  # seconds, for the whole inner stage; CTest allows 120 for all

# Layout in client pixels of the crossword window: the grid, and the buttons (x, y, width, height).
GRID_X, GRID_Y, SQUARE = 208, 24, 16
BUTTONS = {"Проверить": (136, 8, 113, 25), "Задания": (256, 8, 105, 25)}


class Failure(Exception):
    """A scenario's expectation that did not hold."""


# The clue window's two memos, line by line, as every edition shows them.
ACROSS_CLUES = [
    "По горизонтали:",
    "1.Птица символизирующая власть, великодушие",
    "2.Цвет, который служит символом богатства, справедливости, великодушия",
    "3.Личный знак отличия, который рисуют не на щите, а под щитом или за ним",
    "4.Самая распространенная форма герба в мире",
    "5.Книга, в которой стараются обосновать высокое положение русского царя среди "
    "европейских монархов",
    "6.Предмет венчавший либо шлем, либо непосредственно герб",
    "7.Геральдический мех",
    "8. Условное изображение, являющееся символом и отличительным знаком государства, города, "
    "рода или отдельного лица",
    "9.Цвет, который является символом храбрости, мужества, неустрашимости",
]
DOWN_CLUES = [
    "По вертикали:",
    "1.Вестник глашатай при дворах феодальных правителей, а также распорядитель на рыцарских "
    "турнирах",
    "2.Верование в тотемы",
    "3.Основной элемент герба произошедший от экипировки рыцаря",
    "4.Мифологическое существо с туловищем льва, орлиными крыльями и головой орла или льва",
    "5.От этого произошло слово геральдика",
    "6.Передача геральдических цветов и мехов в чёрно-белом изображении",
    "7.Символ палатки",
    "8Цвет, который является символом чистоты, невинности",
    "9.Животные, символ независимости",
]

def expect(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(condition, what, timeout=5, explain=None, interval=0.1):
    """Polls condition() until it holds; a Failure naming what, and explain(), if it doesn't."""
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() >= deadline:
            raise Failure(f"waited {timeout} s in vain for {what}"
                          + (f"; {explain()}" if explain else ""))
        time.sleep(interval)


def send_delete_window(display, window):
    """A WM_DELETE_WINDOW message to an X window, as a window manager sends it."""
    from Xlib import X, display as xdisplay
    from Xlib.protocol import event
    d = xdisplay.Display(display)
    try:
        w = d.create_resource_object("window", window)
        protocols = d.intern_atom("WM_PROTOCOLS")
        delete = d.intern_atom("WM_DELETE_WINDOW")
        expect(delete in (w.get_wm_protocols() or []),
               f"window {window} does not take WM_DELETE_WINDOW")
        w.send_event(event.ClientMessage(window=w, client_type=protocols,
                                         data=(32, [delete, X.CurrentTime, 0, 0, 0])),
                     event_mask=0)  # no mask: to the client that made the window
        # A round trip, not just a flush: closing the connection right after a flush
        # loses the message now and then on a busy machine.
        d.sync()
    finally:
        d.close()


# The crossword's words: direction, number, answer, column and row of the first letter.
WORDS = [
    ("down", 1, "ГЕРОЛЬД", 12, 0),
    ("across", 1, "ОРЕЛ", 10, 1),
    ("across", 3, "КЛЕЙНОД", 6, 6),
    ("across", 2, "ЗОЛОТОЙ", 4, 3),
    ("down", 2, "ТОТЕМИЗМ", 8, 3),
    ("across", 4, "ФРАНЦУЗСКИЙ", 2, 9),
    ("down", 3, "ЩИТ", 11, 8),
    ("down", 4, "ГРИФОН", 2, 6),
    ("down", 5, "ГЛАШАТАЙ", 4, 7),
    ("across", 5, "ТИТУЛЯРНИК", 4, 12),
    ("down", 6, "ШТРИХОВКА", 6, 11),
    ("down", 9, "КОШКА", 13, 12),
    ("across", 6, "КОРОНА", 5, 16),
    ("down", 7, "МАНТИЯ", 9, 14),
    ("across", 7, "БЕЛКА", 3, 18),
    ("down", 8, "СЕРЕБРЯНЫЙ", 4, 17),
    ("across", 8, "ГЕРБ", 2, 22),
    ("across", 9, "КРАСНЫЙ", 0, 24),
]
DIRECTION_WORDS = {"across": "горизонтали", "down": "вертикали"}


def word(direction, number):
    """The WORDS row of one word."""
    hits = [w for w in WORDS if w[:2] == (direction, number)]
    assert len(hits) == 1, (direction, number)
    return hits[0]


def word_squares(direction, number):
    """The (column, row) squares of a word, first letter first."""
    _, _, answer, column, row = word(direction, number)
    step = (1, 0) if direction == "across" else (0, 1)
    return [(column + step[0] * i, row + step[1] * i) for i in range(len(answer))]


def solution():
    """{(column, row): letter} for every letter square of the grid."""
    letters = {}
    for direction, number, answer, _, _ in WORDS:
        for square, letter in zip(word_squares(direction, number), answer):
            assert letters.setdefault(square, letter) == letter, (square, letter)
    return letters


def cell_name(square):
    """The accessible name the cell at a square has: its place in each word through it,
    the across word first, e.g. "По горизонтали 1, буква 3 из 4; по вертикали 1, буква 2 из 7"."""
    parts = []
    for direction in ("across", "down"):
        for _, number, answer, _, _ in (w for w in WORDS if w[0] == direction):
            squares = word_squares(direction, number)
            if square in squares:
                parts.append(f"по {DIRECTION_WORDS[direction]} {number}, "
                             f"буква {squares.index(square) + 1} из {len(answer)}")
    assert parts, square
    name = "; ".join(parts)
    return name[0].upper() + name[1:]


def by_square(texts):
    """{(column, row): text} of every letter square, from {cell name: text}."""
    letters = {}
    for square in solution():
        name = cell_name(square)
        expect(name in texts, f"no cell named {name!r} (square {square})")
        letters[square] = texts[name]
    return letters


def edition_of(program):
    """The edition a program (or a page's folder) plays: "full" or "first"."""
    return "first" if "First" in os.path.basename(os.path.normpath(program)) else "full"


def square_centre(column, row):
    """Window-relative point in the middle of the grid square at column, row."""
    return GRID_X + SQUARE * column + 8, GRID_Y + SQUARE * row + 8


# ---------------------------------------------------------------- outer stage

def _wait_ready(fd, timeout):
    """What Xvfb writes on its -displayfd once it accepts connections ("57\n"); b"" if it
    ends first (the display is someone else's) or stays silent."""
    got, deadline = b"", time.monotonic() + timeout
    while not got.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            return b""
        chunk = os.read(fd, 16)
        if not chunk:
            return b""
        got += chunk
    return got


def start_xvfb(log_path, displays=DISPLAYS):
    """Starts Xvfb on the first free display of displays; returns (process, number).

    Readiness comes from this very server (its -displayfd), not from whether something answers
    on the display: a run that started at the same moment may hold the display."""
    for n in displays:
        if os.path.exists(f"/tmp/.X{n}-lock") or os.path.exists(f"/tmp/.X11-unix/X{n}"):
            continue
        ready, tell = os.pipe()
        try:
            with open(log_path, "ab") as log:
                proc = subprocess.Popen(
                    ["Xvfb", f":{n}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                     "-displayfd", str(tell)],
                    stdin=subprocess.DEVNULL, stdout=log, stderr=log, pass_fds=(tell,),
                    start_new_session=True)
            os.close(tell)
            tell = None
            if _wait_ready(ready, 10).strip() == str(n).encode() and proc.poll() is None:
                return proc, n
        finally:
            os.close(ready)
            if tell is not None:
                os.close(tell)
        stop_process(proc)  # another server has the display, or this one never got ready: next one
    with open(log_path, errors="replace") as log:
        raise RuntimeError(f"no free X display in :{displays.start}..:{displays.stop - 1}; "
                           f"Xvfb said: {log.read()[-2000:]}")


def stop_process(proc, grace=3.0):
    """Ends a process started in a session of its own, with its whole process group."""
    if proc is None:
        return
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            pass
        try:
            proc.wait(grace)
            return
        except subprocess.TimeoutExpired:
            pass


def _processes_of_run(private):
    """Ids of processes whose environment names this run's private runtime directory: what
    the run started, also those that left its process groups (D-Bus activated services)."""
    marker = f"XDG_RUNTIME_DIR={private}".encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if marker in f.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            continue
    return found


def _end_processes_of_run(private, grace=3.0):
    """Lets the run's remaining processes end by themselves, then ends them."""
    deadline = time.monotonic() + grace
    while _processes_of_run(private) and time.monotonic() < deadline:
        time.sleep(0.1)
    left = _processes_of_run(private)
    for pid in left:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    if left:
        print(f"warning: ended processes the run left behind: {left}", file=sys.stderr)


# What the private session bus and the accessibility registry say on every run (as root in a
# container): left out of the scenario's output.
_ROUTINE = re.compile(r"^(dbus-daemon\[\d+\]: .*(Failed to set fd limit|Activating service name="
                      r"|Successfully activated service)|SpiRegistry daemon is running)")


def _pass_on(source, sink):
    for line in iter(source.readline, b""):
        if not _ROUTINE.search(line.decode(errors="replace")):
            sink.buffer.write(line)
            sink.flush()


def _terminated(signum, frame):
    sys.exit(128 + signum)  # unwinds through _outer's clean-up


def _outer():
    signal.signal(signal.SIGTERM, _terminated)
    signal.signal(signal.SIGHUP, _terminated)
    private = tempfile.mkdtemp(prefix="gryphonet-e2e-")
    os.chmod(private, 0o700)
    xvfb = inner = None
    pumps = []
    try:
        xvfb, n = start_xvfb(os.path.join(private, "xvfb.log"))
        env = dict(os.environ)
        for name in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "SESSION_MANAGER",
                     "XAUTHORITY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        # The session bus passes this environment on to the services it starts, so the
        # accessibility bus puts its socket into the private directory and talks to this display.
        env.update({MARK: str(n), "DISPLAY": f":{n}", "XDG_RUNTIME_DIR": private,
                    "PYTHONUNBUFFERED": "1", "PYTHONDONTWRITEBYTECODE": "1"})
        inner = subprocess.Popen(
            ["dbus-run-session", "--", PYTHON, os.path.abspath(sys.argv[0])] + sys.argv[1:],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
            start_new_session=True)
        for source, sink in ((inner.stdout, sys.stdout), (inner.stderr, sys.stderr)):
            pumps.append(threading.Thread(target=_pass_on, args=(source, sink), daemon=True))
            pumps[-1].start()
        try:
            return inner.wait(SCENARIO_TIME_LIMIT + 10)
        except subprocess.TimeoutExpired:
            print(f"FAIL: the scenario did not end within {SCENARIO_TIME_LIMIT + 10} s",
                  file=sys.stderr)
            return 124
    finally:
        stop_process(inner)
        _end_processes_of_run(private)
        for pump in pumps:
            pump.join(2)  # the rest of the output, now that its writers have ended
        stop_process(xvfb)
        shutil.rmtree(private, ignore_errors=True)


# ---------------------------------------------------------------- inner stage

class Session:
    """The program under test on the private display, with input and AT-SPI read-back."""

    def __init__(self, program, display):
        self.program = program
        self.display = f":{display}"
        self.proc = None
        self.window = None
        self._app = None
        self.shots = os.environ.get("E2E_SCREENSHOT_DIR") or DEFAULT_SCREENSHOT_DIR
        os.makedirs(self.shots, exist_ok=True)
        self.scenario = os.path.splitext(os.path.basename(sys.argv[0]))[0]

    # -- lifetime

    @staticmethod
    def refuses(program):
        """Why program cannot be played, or None."""
        if not (os.path.isfile(program) and os.access(program, os.X_OK)):
            return f"not an executable program: {program}"
        return None

    # The AT-SPI library's cache for the program's objects: none, so each read asks the program.
    atspi_cache = "NONE"

    def prepare(self):
        """The keyboard map and the accessibility bus, before the program starts."""
        import pyatspi
        from gi.repository import Atspi
        self.atspi = pyatspi
        self._no_cache = getattr(Atspi.Cache, self.atspi_cache)
        # Keys for Cyrillic letters: a second, Russian group in the keyboard map, in place
        # before the program reads the map.
        self._run(["setxkbmap", "-display", self.display, "-layout", "us,ru"])
        # Starts the accessibility bus and its registry (D-Bus activation) before the program
        # looks for them, with the library's cache as atspi_cache says.
        pyatspi.Registry.getDesktop(0).set_cache_mask(self._no_cache)

    def start(self):
        self.prepare()
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QT_ACCESSIBILITY="1", DISPLAY=self.display)
        self.proc = subprocess.Popen([self.program], env=env, stdin=subprocess.DEVNULL)
        self.window = self.wait_window(PROGRAM_TITLE)
        self.app()  # and its accessible tree is up as well
        return self

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(3)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()

    def close_window(self, window=None):
        """Asks a window to close as a window manager would: a WM_DELETE_WINDOW message."""
        send_delete_window(self.display, window or self.window)

    def wait_exit(self, timeout=10):
        """The program's exit code once it ends; a Failure if it keeps running."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            shown = [self.window_name(w) for w in self.visible_windows()]
            raise Failure(f"the program still runs {timeout} s after its window was closed; "
                          f"visible windows: {shown}")

    # -- windows

    def _run(self, argv, check=True):
        r = subprocess.run(argv, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                           env=dict(os.environ, DISPLAY=self.display))
        if check and r.returncode != 0:
            raise RuntimeError(f"{' '.join(argv)} failed ({r.returncode}): {r.stderr.strip()}")
        return r

    def visible_windows(self):
        """X ids of the program's visible (mapped) windows."""
        r = self._run(["xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid)],
                      check=False)
        return [int(w) for w in r.stdout.split()]

    def window_name(self, window):
        return self._run(["xdotool", "getwindowname", str(window)]).stdout.rstrip("\n")

    def wait_window(self, title, timeout=15):
        """Waits for a visible window of the program with exactly this title; returns its id."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise Failure(f"the program ended with code {self.proc.returncode} "
                              f"before showing the window {title!r}")
            for w in self.visible_windows():
                if self.window_name(w) == title:
                    return w
            time.sleep(0.1)
        names = [self.window_name(w) for w in self.visible_windows()]
        raise Failure(f"no window titled {title!r} within {timeout} s; visible: {names}")

    def focused_window(self):
        """The X window that has the keyboard focus."""
        return int(self._run(["xdotool", "getwindowfocus", "-f"]).stdout.split()[0])

    # -- input

    def click(self, x, y, window=None):
        """A left click at a point relative to the window's top-left corner."""
        self._run(["xdotool", "mousemove", "--sync", "--window", str(window or self.window),
                   str(x), str(y), "click", "1"])
        time.sleep(0.15)

    def click_object(self, obj):
        """A left click in the middle of an accessible object, where AT-SPI shows it."""
        box = obj.queryComponent().getExtents(self.atspi.DESKTOP_COORDS)
        self._run(["xdotool", "mousemove", "--sync", str(box.x + box.width // 2),
                   str(box.y + box.height // 2), "click", "1"])
        time.sleep(0.15)

    def click_square(self, column, row, window=None):
        self.click(*square_centre(column, row), window)

    def window_position(self, window=None):
        """The screen position of a window's top-left corner."""
        out = self._run(["xdotool", "getwindowgeometry", "--shell", str(window or self.window)])
        values = dict(line.split("=", 1) for line in out.stdout.split())
        return int(values["X"]), int(values["Y"])

    def click_button(self, caption):
        """Clicks the middle of a button of the crossword window (BUTTONS), once AT-SPI shows
        that button there."""
        x, y, width, height = BUTTONS[caption]
        hits = [o for o in self.objects(self.atspi.ROLE_PUSH_BUTTON, self.frames()[PROGRAM_TITLE])
                if o.name == caption]
        expect(len(hits) == 1, f"the crossword window has {len(hits)} buttons {caption!r}")
        box = hits[0].queryComponent().getExtents(self.atspi.DESKTOP_COORDS)
        left, top = self.window_position()
        at = (box.x - left, box.y - top, box.width, box.height)
        expect(at == (x, y, width, height), f"the button {caption!r} is at {at}, "
               f"not at {(x, y, width, height)} (x, y, width, height in the window)")
        self.click(x + width // 2, y + height // 2)

    def key(self, *keys):
        """Presses keys one after another, e.g. key("Tab"), key("shift+Tab", "ctrl+a")."""
        for k in keys:
            self._run(["xdotool", "key", "--clearmodifiers", k])
            time.sleep(0.15)

    def type_text(self, text):
        """Types letters (Latin, Cyrillic, digits) as presses of keys the keyboard map holds."""
        if text:
            self._run(["xdotool", "key", "--delay", "40"] + [_keysym(ch) for ch in text])
            time.sleep(0.15)

    # -- screenshots

    def screenshot(self, name):
        """The whole screen into E2E_SCREENSHOT_DIR/<scenario>-<name>.png."""
        path = os.path.join(self.shots, f"{self.scenario}-{name}.png")
        self._run(["import", "-display", self.display, "-window", "root", path])
        print(f"screenshot: {path}")
        return path

    # -- AT-SPI

    def app(self, timeout=15):
        """The program's accessible application object."""
        if self._app is not None:
            return self._app
        desktop = self.atspi.Registry.getDesktop(0)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for i in range(desktop.childCount):
                a = desktop.getChildAtIndex(i)
                try:
                    if a is not None and a.get_process_id() == self.proc.pid and a.childCount:
                        a.set_cache_mask(self._no_cache)
                        self._app = a
                        return a
                except Exception:
                    continue  # an application that went away meanwhile
            time.sleep(0.2)
        raise Failure(f"the program did not appear on the accessibility bus within {timeout} s")

    def frames(self):
        """The program's showing top-level accessible objects (its windows), by name."""
        app = self.app()
        tops = (app.getChildAtIndex(i) for i in range(app.childCount))
        return {t.name: t for t in tops if t is not None
                and t.getState().contains(self.atspi.STATE_SHOWING)}

    def is_active(self, title):
        frame = self.frames().get(title)
        return frame is not None and frame.getState().contains(self.atspi.STATE_ACTIVE)

    def objects(self, role=None, root=None):
        """All accessible objects under root (default: the application), optionally of one role."""
        found, stack = [], [root or self.app()]
        while stack:
            o = stack.pop()
            if o is None:
                continue
            if role is None or o.getRole() == role:
                found.append(o)
            stack.extend(reversed([o.getChildAtIndex(i) for i in range(o.childCount)]))
        return found

    def focused(self):
        """The widget that has the keyboard focus, as an accessible object, or None."""
        tops = (self.atspi.ROLE_APPLICATION, self.atspi.ROLE_FRAME, self.atspi.ROLE_FILLER,
                self.atspi.ROLE_DIALOG, self.atspi.ROLE_WINDOW)
        hits = [o for o in self.objects()
                if o.getState().contains(self.atspi.STATE_FOCUSED) and o.getRole() not in tops]
        return hits[-1] if hits else None

    def describe_focus(self):
        f = self.focused()
        return "nothing" if f is None else f"the {f.getRoleName()} {f.name!r}"

    def wait_focus(self, name, role=None, timeout=5):
        """Waits until the focused widget has this accessible name (and role, if given)."""
        def there():
            f = self.focused()
            return f is not None and f.name == name and (role is None or f.getRole() == role)
        what = f"the keyboard focus on {name!r}" + (f" ({role})" if role else "")
        self.wait_for(there, what, timeout, lambda: f"it is on {self.describe_focus()}")

    def wait_focus_on_button(self, caption, timeout=5):
        self.wait_focus(caption, self.atspi.ROLE_PUSH_BUTTON, timeout)

    def cells(self):
        """The letter cells, editable text objects, by accessible name."""
        cells = {}
        for o in self.objects(self.atspi.ROLE_TEXT):
            if o.getState().contains(self.atspi.STATE_EDITABLE):
                expect(o.name not in cells, f"two cells are named {o.name!r}")
                cells[o.name] = o
        return cells

    @staticmethod
    def text(obj):
        return obj.queryText().getText(0, -1)

    def grid(self):
        """{(column, row): text} of the cell at every letter square of the crossword."""
        return by_square({name: self.text(cell) for name, cell in self.cells().items()})

    def labels(self):
        return [o.name for o in self.objects(self.atspi.ROLE_LABEL)]

    def label_starting(self, prefix):
        """The text of the one label whose text starts with prefix, or None if there is none."""
        hits = [n for n in self.labels() if n.startswith(prefix)]
        expect(len(hits) <= 1, f"more than one label starts {prefix!r}: {hits}")
        return hits[0] if hits else None

    def wait_for(self, condition, what, timeout=5, explain=None):
        wait_for(condition, what, timeout, explain)


_NAMED_KEYSYMS = {" ": "space", "-": "minus", ".": "period", ",": "comma"}
_CYRILLIC = dict(zip(
    "абвгдеёжзийклмнопрстуфхцчшщъыьэюя",
    ["a", "be", "ve", "ghe", "de", "ie", "io", "zhe", "ze", "i", "shorti", "ka", "el", "em", "en",
     "o", "pe", "er", "es", "te", "u", "ef", "ha", "tse", "che", "sha", "shcha", "hardsign",
     "yeru", "softsign", "e", "yu", "ya"]))


def _keysym(ch):
    """The X keysym name of the key that types ch."""
    if ch in _NAMED_KEYSYMS:
        return _NAMED_KEYSYMS[ch]
    low = ch.lower()
    if low in _CYRILLIC:
        name = _CYRILLIC[low]
        return "Cyrillic_" + (name if ch == low else name.upper())
    if ch.isascii() and ch.isalnum():
        return ch
    raise ValueError(f"no key for {ch!r}")


def _time_is_up(signum, frame):
    raise Failure(f"the scenario ran longer than {SCENARIO_TIME_LIMIT} s")


def _inner(main, program, session):
    signal.signal(signal.SIGALRM, _time_is_up)
    signal.alarm(SCENARIO_TIME_LIMIT)
    s = session(program, int(os.environ[MARK]))
    started = time.monotonic()
    try:
        s.start()
        main(s)
    except Failure as e:
        print(f"FAIL: {s.scenario}: {e}", file=sys.stderr)
        _failure_screenshot(s)
        return 1
    except Exception:
        traceback.print_exc()
        _failure_screenshot(s)
        return 2
    finally:
        signal.alarm(0)
        s.stop()
    print(f"PASS: {s.scenario} ({time.monotonic() - started:.1f} s)")
    return 0


def _failure_screenshot(s):
    try:
        s.screenshot("failure")
    except Exception as e:
        print(f"(no screenshot of the failure: {e})", file=sys.stderr)


def run(main, argv=None, session=Session):
    """Runs the scenario main(session) on a private X display and D-Bus session, and exits
    with 0 if it passed, 1 if an expectation failed, 2 on any other error. argv (default:
    the command line's arguments) ends with the program; the inner stage runs the same
    command line again. session (a Session class) starts the program and plays it."""
    argv = sys.argv[1:] if argv is None else argv
    if not argv:
        sys.exit(f"usage: {PYTHON} {sys.argv[0]} PATH-TO-PROGRAM")
    program = os.path.abspath(argv[-1])
    problem = session.refuses(program)
    if problem:
        sys.exit(f"FAIL: {problem}")
    # The outer stage drops any session bus address, so one seen together with the mark
    # is the private bus dbus-run-session made.
    if os.environ.get(MARK) and os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        sys.exit(_inner(main, program, session))
    sys.exit(_outer())

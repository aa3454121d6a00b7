"""End-to-end driving of the Windows programs under Wine on a private X server.

A scenario calls ``run(main)`` with a function that receives a ``Session``:

    def main(s):
        s.start()  # waits for the crossword window
        s.wait_focus_on_cell(wine_e2e.PROGRAM_TITLE, wine_e2e.EDIT1)
        s.type_text("герольд")
        ...

    if __name__ == "__main__":
        wine_e2e.run(main)

Command line of every scenario:

    scenario.py --session DIR --readback readback.exe [--dpi 96] PROGRAM.exe [MORE.exe]

``run`` joins the Wine session kept in DIR (tests/support/win32/wine-session.sh starts it
once, ``wine_e2e.py --start-session DIR`` for the tests: Xvfb with ``-noreset`` on a screen
of 1920 x 1200, a prefix with ``Managed=N`` and Wine's own fonts) and checks that the keyboard map
holds its Russian group (``setxkbmap -layout us,ru``): without -noreset the server resets when
its last client leaves and drops the group, and without the group xdotool rewrites the map for
each Cyrillic key, which Wine takes in late or loses.  With Managed=N Wine moves the X focus
itself on every activation, so keys reach the active window with no window manager.  The
density is set in the prefix (LogPixels) before the program starts.  Whatever happens, the
run ends every process of the prefix (``wineserver -k``); the session's X server stays for
the next scenario.

Input is X input through xdotool (XTEST).  The state is read back through the Win32 API by
``readback.exe`` running in the same prefix: top-level windows with caption, frame, client
area, visibility, activation and focus, and every control with class, place, size, text and
selection (JSON).  Cells are known by their place: the layout puts each at its square.
"""

import argparse
import json
import os
import shlex
import signal
import subprocess
import sys
import tempfile
import time
import traceback

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import gryphonet_e2e as linux_e2e  # noqa: E402  the crossword's words and X helpers
from gryphonet_e2e import Failure, expect  # noqa: E402,F401

PROGRAM_TITLE = "Кроссворд по теме: Герб Грифоновых"
CLUE_TITLE = "Задания коссворда"
WORDS = linux_e2e.WORDS
word = linux_e2e.word
word_squares = linux_e2e.word_squares
solution = linux_e2e.solution

SCENARIO_TIME_LIMIT = 240  # seconds; CTest allows a little more
SCREEN = "1920x1200x24"

# Layout at 96 dpi, client pixels of the crossword window.
GRID_X, GRID_Y, SQUARE = 208, 24, 16
FILLER = (5, 17)  # Edit80, in no word
# Cells the scenarios name, by square.
EDIT1 = (12, 0)
EDIT8, EDIT9 = (10, 1), (11, 1)
EDIT28, EDIT36 = (8, 9), (9, 9)
LAB_MARK_PLACE = (128, 480)

WINE_ENV = {
    "WINEDEBUG": "-all",
    # No Mono or Gecko installer dialogs.
    "WINEDLLOVERRIDES": "mscoree,mshtml=",
}


def square_place(square, scale=1.0):
    """The client place of the cell at a square, at a layout scale."""
    column, row = square
    return round((GRID_X + SQUARE * column) * scale), round((GRID_Y + SQUARE * row) * scale)


def all_squares():
    return set(solution()) | {FILLER}


# ---------------------------------------------------------------- the Wine session

SESSION_SCRIPT = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), "support", "win32", "wine-session.sh")


def session_env(directory):
    """Starts (or joins) the Wine session kept in directory: its Xvfb -noreset, its prefix
    with Managed=N; returns its environment."""
    # A screen that holds the clue window at 144 dpi (1100 pixels wide from x = 239).
    env = dict(os.environ)
    env.setdefault("WINE_SESSION_SCREEN", SCREEN)
    # The faces of Windows, each code page with its own cuts, as a player's Windows has.
    env.setdefault("WINE_SESSION_FONTS", "wine")
    code, printed, complaint = run_quietly(["bash", SESSION_SCRIPT, "start", directory], env,
                                           timeout=300)
    if code != 0:
        raise RuntimeError(f"wine-session.sh start failed ({code}): {complaint[-1000:]}")
    env = dict(os.environ)
    for line in printed.decode().splitlines():
        if "=" in line and not line.startswith(("#", "export")):
            name, value = line.split("=", 1)
            env[name] = shlex.split(value)[0] if value else ""
    env.update(WINE_ENV)
    return env


def start_session(directory):
    """Starts the Wine session for the scenarios, making its prefix first where there is
    none yet, and waiting for that Wine server to end, so that the session's script finds
    a made prefix and starts its own persistent server. Returns an exit code."""
    prefix = os.path.join(directory, "prefix")
    if not os.path.exists(os.path.join(prefix, "system.reg")):
        os.makedirs(directory, exist_ok=True)
        env = dict(os.environ, WINEPREFIX=prefix,
                   LANG=os.environ.get("WINE_SESSION_LANG", "ru_RU.UTF-8"), **WINE_ENV)
        env["WINEARCH"] = os.environ.get("WINE_SESSION_ARCH", "win64")
        env.pop("DISPLAY", None)
        started = time.monotonic()
        code, _, err = run_quietly(["wineboot", "-i"], env, timeout=300)
        if code != 0:
            print(f"wineboot -i failed ({code}): {err[-1000:]}", file=sys.stderr)
            return 1
        run_quietly(["wineserver", "-w"], env, timeout=60)
        print(f"made the Wine prefix {prefix} in {time.monotonic() - started:.1f} s")
    env = session_env(directory)
    hold_keyboard(env)
    print(f"Wine session on {env['DISPLAY']}")
    return 0


def hold_keyboard(env):
    """The Russian group beside the US one must be in the map for the whole run."""
    query = subprocess.run(["setxkbmap", "-query"], env=env, check=True, capture_output=True,
                           text=True).stdout
    if "us,ru" not in query:
        subprocess.run(["setxkbmap", "-layout", "us,ru"], env=env, check=True)
        query = subprocess.run(["setxkbmap", "-query"], env=env, check=True,
                               capture_output=True, text=True).stdout
    expect("us,ru" in query, f"the keyboard map holds no Russian group: {query!r}")


def stop_wine(env):
    """Ends every process of the prefix (the programs, the desktop) and waits for them."""
    for flag in ("-k", "-w"):
        run_quietly(["wineserver", flag], env, timeout=30)


def run_quietly(argv, env, timeout=60):
    """Runs a command; returns (exit code, stdout bytes, stderr text). Output goes through
    files, not pipes: a Wine server or desktop process that the command starts keeps the
    output open long after the command ended."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        code = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                              timeout=timeout).returncode
        out.seek(0)
        err.seek(0)
        return code, out.read(), err.read().decode(errors="replace")


def set_registry(env, key, name, kind, data):
    code, _, err = run_quietly(
        ["wine", "reg", "add", key, "/v", name, "/t", kind, "/d", str(data), "/f"], env)
    if code != 0:
        raise RuntimeError(f"reg add {key} {name} failed ({code}): {err[-500:]}")


# ---------------------------------------------------------------- the session

class Session:
    """Programs under Wine on the private display, with X input and Win32 read-back."""

    def __init__(self, args, env):
        self.args = args
        self.program = os.path.abspath(args.program)
        self.exe = os.path.basename(self.program)
        self.readback_exe = os.path.abspath(args.readback)
        self.dpi = args.dpi
        self.env = env
        self.display = env["DISPLAY"]
        self.proc = None
        self.shots = os.environ.get("E2E_SCREENSHOT_DIR") or "/tmp/gryphonet-e2e-windows"
        os.makedirs(self.shots, exist_ok=True)
        self.scenario = os.path.splitext(os.path.basename(sys.argv[0]))[0]
        self.set_dpi(self.dpi)

    # -- lifetime

    def set_dpi(self, dpi):
        """The density programs started from now on see."""
        set_registry(self.env, r"HKCU\Control Panel\Desktop", "LogPixels",
                     "REG_DWORD", dpi)
        self.dpi = dpi

    def start(self, program=None, wait_title=PROGRAM_TITLE):
        """Starts the program (default: the scenario's) and waits for its window."""
        program = program or self.program
        self.exe = os.path.basename(program)
        self.log = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(["wine", program], env=self.env, stdin=subprocess.DEVNULL,
                                     stdout=self.log, stderr=self.log)
        self.started = time.monotonic()
        if wait_title:
            return self.wait_window(wait_title, timeout=30)
        return None

    def output(self):
        """What the program wrote on stdout and stderr."""
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def wait_exit(self, timeout=15):
        """The program's exit code once it ends; a Failure if it keeps running."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            shown = [w["caption"] for w in self.windows() if w["visible"]]
            raise Failure(f"the program still runs {timeout} s after its window was closed; "
                          f"visible windows: {shown}")

    # -- read-back

    def readback(self, *args):
        # Under Wine the probe's own process has ended with code 1 and no output while
        # the uninstaller it read was ending, and the same test passed when run again:
        # so one more try after a pause, with the first failure kept in the log.
        for last in (False, True):
            code, out, err = run_quietly(["wine", self.readback_exe, *args], self.env)
            if code == 0:
                return out.decode("utf-8")
            if last:
                raise RuntimeError(f"readback {args} failed ({code}): {err[-500:]}")
            print(f"readback {args} failed ({code}), trying once more: {err[-500:]}",
                  file=sys.stderr, flush=True)
            time.sleep(0.5)

    def windows(self):
        """The program's top-level windows with their controls, as readback lists them."""
        return [w for w in json.loads(self.readback("--exe", self.exe))["windows"]
                if w["class"] != "IME"]

    def window(self, caption, windows=None):
        hits = [w for w in (windows or self.windows()) if w["caption"] == caption]
        expect(len(hits) == 1, f"{len(hits)} windows titled {caption!r}")
        return hits[0]

    def wait_for(self, condition, what, timeout=10, explain=None):
        """Polls condition() until it gives a true value, and returns it."""
        deadline = time.monotonic() + timeout
        while True:
            got = condition()
            if got:
                return got
            if time.monotonic() >= deadline:
                raise Failure(f"waited {timeout} s in vain for {what}"
                              + (f"; {explain()}" if explain else ""))
            time.sleep(0.2)

    def wait_window(self, caption, timeout=10):
        """Waits until a visible window of the program has this caption; returns it."""
        def shown():
            if self.proc.poll() is not None:
                raise Failure(f"the program ended with code {self.proc.returncode} before "
                              f"showing {caption!r}: {self.output()[-800:]}")
            hits = [w for w in self.windows() if w["caption"] == caption and w["visible"]]
            return hits[0] if hits else None
        return self.wait_for(shown, f"a visible window {caption!r}", timeout,
                             lambda: f"windows: {[w['caption'] for w in self.windows()]}")

    def wait_grid(self, caption, want, what, timeout=10):
        """Waits until the cells at the squares of want ({square: text}) hold those texts,
        as typed keys may still be on their way; returns the window."""
        def there():
            w = self.window(caption)
            letters = grid(w, self.scale(w))
            return w if all(letters[sq] == t for sq, t in want.items()) else None

        def explain():
            w = self.window(caption)
            letters = grid(w, self.scale(w))
            return "differences (got, want): " + str(
                {sq: (letters[sq], t) for sq, t in sorted(want.items()) if letters[sq] != t})
        return self.wait_for(there, what, timeout, explain)

    def wait_focus(self, caption, predicate, what, timeout=10):
        """Waits until the window is the foreground window and its focused control meets
        predicate; returns (window, control)."""
        def there():
            w = self.window(caption)
            f = focused(w)
            return (w, f) if w["foreground"] and f is not None and predicate(w, f) else None

        def explain():
            w = self.window(caption)
            f = focused(w)
            return (f"foreground: {w['foreground']}; focus on "
                    f"{describe(f) if f else 'nothing'}")
        return self.wait_for(there, what, timeout, explain)

    def wait_focus_on_cell(self, caption, square, timeout=10):
        return self.wait_focus(caption, lambda w, c: cell_square(c, self.scale(w)) == square,
                               f"the focus on the cell at {square} of {caption!r}", timeout)

    def wait_focus_on_button(self, caption, text, timeout=10):
        return self.wait_focus(caption, lambda w, c: is_button(c) and c["text"] == text,
                               f"the focus on the button {text!r} of {caption!r}", timeout)

    def scale(self, window):
        """The layout's scale on this screen: the factor by which every place grew."""
        if self.dpi == 96:
            return 1.0
        # The cells' places against their squares' (by rank: the layout keeps the order),
        # fitted by least squares.
        edits = [c for c in window["controls"] if is_edit(c) and not c["style"] & 0x4]
        designed = sorted(square_place(sq) for sq in all_squares())
        got = sorted((c["place"]["x"], c["place"]["y"]) for c in edits)
        if len(got) != len(designed):
            return min(c["place"]["x"] for c in edits) / GRID_X
        pairs = [(g, d) for gp, dp in zip(got, designed) for g, d in zip(gp, dp)]
        return sum(g * d for g, d in pairs) / sum(d * d for _, d in pairs)

    # -- input

    def _xdotool(self, *args):
        r = subprocess.run(["xdotool", *args], env=self.env, stdin=subprocess.DEVNULL,
                           capture_output=True, text=True)
        if r.returncode != 0:
            raise RuntimeError(f"xdotool {args} failed: {r.stderr.strip()}")
        return r.stdout

    def click_screen(self, x, y):
        # mousemove --sync waits for the pointer to move, as long as 15 s where it is
        # already there (a wizard's Next, page after page).
        here = dict(line.split("=") for line in
                    self._xdotool("getmouselocation", "--shell").split())
        if (int(here["X"]), int(here["Y"])) == (x, y):
            self._xdotool("click", "1")
        else:
            self._xdotool("mousemove", "--sync", str(x), str(y), "click", "1")
        time.sleep(0.2)

    def click_control(self, control, dx=None, dy=None):
        box = control["screen"]
        self.click_screen(box["x"] + (box["width"] // 2 if dx is None else dx),
                          box["y"] + (box["height"] // 2 if dy is None else dy))

    def click_button(self, caption, text):
        hits = [c for c in self.window(caption)["controls"] if is_button(c) and c["text"] == text]
        expect(len(hits) == 1, f"{len(hits)} buttons {text!r} on {caption!r}")
        self.click_control(hits[0])

    def click_cell(self, caption, square):
        w = self.window(caption)
        self.click_control(cells(w, self.scale(w))[square])

    def key(self, *keys):
        for k in keys:
            self._xdotool("key", "--clearmodifiers", k)
            time.sleep(0.2)

    def type_text(self, text):
        if text:
            self._xdotool("key", "--delay", "40", *[linux_e2e._keysym(ch) for ch in text])
            time.sleep(0.3)

    def xdotool_chain(self, args):
        """One xdotool run of a chain of commands (mousemove ... click 1 key ... sleep ...)."""
        self._xdotool(*args)
        time.sleep(0.3)

    def x_window(self, caption):
        """The X window Wine made for the top-level window with this caption."""
        pattern = "".join("\\" + ch if ch in ".[]()*+?{}|^$\\" else ch for ch in caption)
        out = subprocess.run(["xdotool", "search", "--name", f"^{pattern}$"], env=self.env,
                             capture_output=True, text=True).stdout.split()
        expect(len(out) >= 1, f"no X window named {caption!r}")
        return int(out[-1])

    def close_x(self, caption):
        """A WM_DELETE_WINDOW message to the window, as a window manager sends it."""
        linux_e2e.send_delete_window(self.display, self.x_window(caption))

    def close_win32(self, caption):
        """A WM_CLOSE message to the window, posted by the read-back tool."""
        self.readback("--close", str(self.window(caption)["hwnd"]))

    # -- screenshots

    def screenshot(self, name, caption=None):
        """The whole screen, or one window's frame, into E2E_SCREENSHOT_DIR."""
        path = os.path.join(self.shots, f"{self.scenario}-{name}.png")
        argv = ["import", "-display", self.display, "-window", "root"]
        if caption:
            f = self.window(caption)["frame"]
            argv += ["-crop", f"{f['width']}x{f['height']}+{f['x']}+{f['y']}", "+repage"]
        subprocess.run(argv + [path], env=self.env, check=True, capture_output=True)
        print(f"screenshot: {path}")
        return path


# ---------------------------------------------------------------- reading a window

def is_edit(control):
    return control["class"].lower() == "edit"


def is_button(control):
    return control["class"].lower() == "button"


def focused(window):
    hits = [c for c in window["controls"] if c["focused"]]
    return hits[0] if hits else None


def describe(control):
    return (f"{control['class']} {control['text']!r} at "
            f"{control['place']['x']},{control['place']['y']}")


def cell_square(control, scale=1.0):
    """The square a single-line cell stands at, or None for any other control."""
    if not is_edit(control) or control["style"] & 0x4:  # ES_MULTILINE: a memo
        return None
    x, y = control["place"]["x"] / scale, control["place"]["y"] / scale
    column, row = (x - GRID_X) / SQUARE, (y - GRID_Y) / SQUARE
    square = (round(column), round(row))
    if abs(column - square[0]) > 0.1 or abs(row - square[1]) > 0.1:
        return None
    return square


def cells(window, scale=1.0):
    """{square: control} of the crossword window's cells."""
    found = {}
    for c in window["controls"]:
        square = cell_square(c, scale)
        if square is not None:
            expect(square not in found, f"two cells at {square}")
            found[square] = c
    return found


def grid(window, scale=1.0):
    """{square: text} of every letter square."""
    by_square = cells(window, scale)
    missing = sorted(set(solution()) - set(by_square))
    expect(not missing, f"no cells at {missing}")
    return {sq: by_square[sq]["text"] for sq in solution()}


def memos(window):
    return [c for c in window["controls"] if is_edit(c) and c["style"] & 0x4]


# ---------------------------------------------------------------- running

def _time_is_up(signum, frame):
    raise Failure(f"the scenario ran longer than {SCENARIO_TIME_LIMIT} s")


def _terminated(signum, frame):
    sys.exit(128 + signum)


def parse_args(argv):
    p = argparse.ArgumentParser()
    p.add_argument("--session", required=True, help="the directory of the Wine session")
    p.add_argument("--readback", required=True, help="readback.exe")
    p.add_argument("--dpi", type=int, default=96)
    p.add_argument("program")
    p.add_argument("extra", nargs="*", help="further programs a scenario needs")
    return p.parse_args(argv)


def run(main, argv=None):
    """Runs main(session) with the command line argv (default: the script's own); exits 0
    if it passed, 1 if an expectation failed, 2 on any other error."""
    args = parse_args(sys.argv[1:] if argv is None else argv)
    signal.signal(signal.SIGTERM, _terminated)
    signal.signal(signal.SIGALRM, _time_is_up)
    s = env = None
    code = 2
    started = time.monotonic()
    try:
        env = session_env(os.path.abspath(args.session))
        hold_keyboard(env)
        stop_wine(env)  # nothing left over from an earlier scenario
        signal.alarm(SCENARIO_TIME_LIMIT)
        s = Session(args, env)
        main(s)
        code = 0
        print(f"PASS: {s.scenario} ({time.monotonic() - started:.1f} s)")
    except Failure as e:
        print(f"FAIL: {os.path.basename(sys.argv[0])}: {e}", file=sys.stderr)
        code = 1
    except Exception:
        traceback.print_exc()
    finally:
        signal.alarm(0)
        if code and s is not None:
            try:
                s.screenshot("failure")
            except Exception as e:
                print(f"(no screenshot of the failure: {e})", file=sys.stderr)
        if s is not None:
            s.stop()
        if env is not None:
            try:
                stop_wine(env)
            except Exception as e:
                print(f"warning: wineserver -k: {e}", file=sys.stderr)
    sys.exit(code)


if __name__ == "__main__":
    # wine_e2e.py --start-session DIR: the set-up of the scenarios' session.
    if len(sys.argv) == 3 and sys.argv[1] == "--start-session":
        sys.exit(start_session(os.path.abspath(sys.argv[2])))
    sys.exit("usage: wine_e2e.py --start-session DIR")

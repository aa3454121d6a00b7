#!/usr/bin/python3
"""What a blind player hears: the real screen reader (Orca) reads the crossword aloud while the
player moves through it with the keyboard and the mouse, types, checks and opens the clue
window. The same scenario plays the desktop program and the web page in a real browser; only
starting the program and sending input differ (the session).

Orca runs in the scenario's private session (gryphonet_e2e), with a home, settings and runtime
directory of its own.  It speaks through speech-dispatcher, whose only output module is the
generic one, set up to append every utterance to a file instead of sounding it: the scenario
waits for utterances in that file and asserts on them.

Orca is started through its own entry point rather than its command, because the command refuses
to start while any other Orca of the same user runs on the machine, and its --replace ends them
all; this run's Orca is found and ended by its private runtime directory like the rest.

Usage: screen_reader.py linux PATH-TO-Gryphonet
       screen_reader.py firefox|chromium PAGE-FOLDER   (web/browser_session.py)
"""

import os
import shutil
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # nothing written next to the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gryphonet_e2e as e2e  # noqa: E402
from gryphonet_e2e import expect  # noqa: E402

CLUE_TITLE = "Задания"
KEY_ECHOES = ("tab", "left shift", "space", "return")
# What Orca says of itself in a page as the focus moves between a text field and a button.
MODES = ("Focus mode", "Browse mode")
EMPTY_GRID_RESULT = "Вы правильно ввели 0 слов. Ваша оценка - плохо"

# speech-dispatcher's generic module: each utterance as one line of a file. The module hands
# the text to the shell in single quotes, its own quotes escaped.
SPEECHD_CONF = """\
AddModule "lines" "sd_generic" "lines.conf"
DefaultModule lines
LanguageDefaultModule "en" "lines"
LanguageDefaultModule "ru" "lines"
AudioOutputMethod "libao"
"""
MODULE_CONF = """\
GenericExecuteSynth "printf '%s\\\\n' \\'$DATA\\' >> {utterances}"
GenericMaxChunkLength 100000
GenericDelimiters ""
GenericLanguage "en" "en" "utf-8"
GenericLanguage "ru" "ru" "utf-8"
AddVoice "en" "MALE1" "en"
AddVoice "ru" "MALE1" "ru"
"""
# Orca's entry point with the log line-buffered, as its command would call it.
ORCA_LAUNCHER = """\
import sys
from orca import debug
debug.debugLevel = debug.LEVEL_ALL
debug.debugFile = open(sys.argv[1], "w", buffering=1)
from orca import orca
manager = orca.getSettingsManager()
manager.activate(sys.argv[2], {})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
"""


class ScreenReader:
    """Orca with speech into a file, in the private session of one scenario."""

    def __init__(self, display):
        self.home = os.path.join(os.environ["XDG_RUNTIME_DIR"], "reader-home")
        self.utterances = os.path.join(self.home, "utterances.txt")
        self.log = os.path.join(self.home, "orca-debug.log")
        self.proc = None
        config = os.path.join(self.home, ".config")
        modules = os.path.join(config, "speech-dispatcher", "modules")
        os.makedirs(modules, exist_ok=True)
        with open(os.path.join(config, "speech-dispatcher", "speechd.conf"), "w") as f:
            f.write(SPEECHD_CONF)
        with open(os.path.join(modules, "lines.conf"), "w") as f:
            f.write(MODULE_CONF.format(utterances=self.utterances))
        open(self.utterances, "w").close()
        self.env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=config,
                        XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                        XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                        DISPLAY=display, GSETTINGS_BACKEND="memory")
        self.read = 0  # utterances already looked at

    def start(self, timeout=30):
        prefs = os.path.join(self.home, "orca")
        self.proc = subprocess.Popen(
            [e2e.PYTHON, "-c", ORCA_LAUNCHER, self.log, prefs], env=self.env,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.wait_spoken("Screen reader on.", timeout)

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        # Orca's speech-dispatcher runs on as a daemon of its own: it is ended by its pid file.
        pid_file = os.path.join(os.environ["XDG_RUNTIME_DIR"], "speech-dispatcher", "pid",
                                "speech-dispatcher.pid")
        try:
            with open(pid_file) as f:
                pid = int(f.read().split()[0])
            os.kill(pid, signal.SIGTERM)
        except (OSError, ValueError, IndexError):
            return
        deadline = time.monotonic() + 5
        while os.path.exists(f"/proc/{pid}") and time.monotonic() < deadline:
            time.sleep(0.05)

    def log_tail(self, lines=40):
        """The end of Orca's log, for a failure's message."""
        try:
            with open(self.log, errors="replace") as f:
                tail = f.readlines()[-lines:]
        except OSError:
            return "; Orca wrote no log"
        return "; the end of Orca's log:\n" + "".join(tail)

    def all_spoken(self):
        with open(self.utterances, encoding="utf-8", errors="replace") as f:
            return [line.strip() for line in f if line.strip()]

    def new(self):
        """What has been spoken since the last look, and marks it looked at."""
        spoken = self.all_spoken()
        fresh, self.read = spoken[self.read:], len(spoken)
        return fresh

    def wait_spoken(self, text, timeout=10):
        """Waits until an utterance since the last look contains text (or passes it, a test
        of one utterance); returns the utterances up to and including it, and leaves the rest
        for the next look."""
        deadline = time.monotonic() + timeout
        while True:
            spoken = self.all_spoken()
            for i in range(self.read, len(spoken)):
                if text(spoken[i]) if callable(text) else text in spoken[i]:
                    fresh, self.read = spoken[self.read:i + 1], i + 1
                    return fresh
            if time.monotonic() >= deadline or (self.proc and self.proc.poll() is not None):
                raise e2e.Failure(f"the screen reader did not say {text!r} within {timeout} s; "
                                  f"it said {spoken[self.read:]}{self.log_tail()}")
            time.sleep(0.05)

    def quiet(self, still=1.0, timeout=10):
        """Waits until the screen reader has said nothing for still seconds; returns what it
        said meanwhile (since the last look)."""
        deadline = time.monotonic() + timeout
        count, since = len(self.all_spoken()), time.monotonic()
        while time.monotonic() - since < still and time.monotonic() < deadline:
            time.sleep(0.05)
            now = len(self.all_spoken())
            if now != count:
                count, since = now, time.monotonic()
        return self.new()


def focused_name(s):
    f = s.focused()
    return f.name if f is not None else None


def tab_to_next_cell(s, reader, key="Tab"):
    """Moves the focus with a key and expects the screen reader to name where it arrived, once:
    after the key's echo, the next utterance names the control that has the focus."""
    s.key(key)
    said = reader.wait_spoken(lambda line: line not in KEY_ECHOES + MODES)
    name = focused_name(s)
    said += reader.new()
    expect(name is not None and any(line.startswith(name) for line in said),
           f"{key} moved the focus to {name!r}, but the screen reader said {said}")
    expect(sum(line.startswith(name) for line in said) == 1, f"{name!r} said more than once: {said}")
    return name, said


def tab_until(s, reader, name, most=20):
    """Tabs on until the focus is on the control with this name, each arrival named; returns
    what was said on the last."""
    for _ in range(most):
        arrived, said = tab_to_next_cell(s, reader)
        print("heard on Tab:", said)
        if arrived == name:
            return said
    raise e2e.Failure(f"{most} presses of Tab did not reach {name!r}")


def tab_into_clues(s, reader, key, lines):
    """A key into a clue memo: its name (its heading), then its first line, each once, and
    none of its clues."""
    s.key(key)
    said = reader.wait_spoken(lines[0]) + reader.quiet()
    print(f"heard on {key} into the clues:", said)
    heard = " ".join(said)
    name = lines[0].rstrip(":")
    expect(heard.count(lines[0]) == 1 and heard.replace(lines[0], "").count(name) == 1,
           f"the memo {name!r} and its first line are not said once each: {said}")
    clues = [line for line in lines[1:] if line[:24] in heard]
    expect(not clues, f"{key} into the memo {name!r} read its clues {clues}: {said}")


def main(s):
    reader = ScreenReader(s.display)
    try:
        reader.start()
        print("heard at start:", reader.wait_spoken(e2e.cell_name(e2e.word_squares("down", 1)[0])))

        # Tab into cells never focused before (each is named) to "Проверить", which a blind
        # player presses from the keyboard: the empty grid's result, once the focus has settled.
        tab_until(s, reader, "Проверить")
        s.key("space")
        print("heard on the check:", reader.wait_spoken("Ваша оценка"))

        # A letter, and the advance rule's move to the next cell, named once.
        typed, _ = tab_to_next_cell(s, reader)
        # Typed once the screen reader has done: in a page, Orca's keys for moving about in
        # browse mode ("р" is on one) stay taken until it has switched to focus mode.
        reader.quiet()
        s.type_text("р")
        s.wait_for(lambda: focused_name(s) != typed, "the focus to move on after a letter")
        name = focused_name(s)
        said = reader.wait_spoken(name) + reader.quiet()
        print("heard on a letter:", said)
        if s.echoes_letters:
            expect(said[0] == "р", f"the typed letter is not echoed first: {said}")
        expect(sum(line.startswith(name) for line in said) == 1,
               f"the next cell {name!r} is not named once after the letter: {said}")

        # Back into the filled cell: its name, its letter and that it is selected, each once.
        said = tab_until(s, reader, typed)
        if not any("selected" in line for line in said):
            said += reader.wait_spoken("selected")
        print("heard on Tab into a filled cell:", said)
        words = " ".join(said).replace(".", " ").split()
        expect(words.count("Р") == 1 and words.count("selected") == 1,
               f"the letter and its selection are not said once each: {said}")

        # A click into a cell, Shift+Tab out of it and Tab back: each arrival named once. (In
        # a page Orca may read the line of the page a click lands in: the other cells of its
        # row, then the one clicked.)
        clicked = e2e.cell_name(e2e.word_squares("across", 3)[0])
        s.click_object(s.cells()[clicked])
        s.wait_for(lambda: focused_name(s) == clicked, f"the focus in {clicked!r} after a click")
        if s.names_clicked_cell:
            said = reader.wait_spoken(clicked) + reader.quiet()
        else:
            said = reader.quiet()
        said = [line for line in said if line not in MODES]
        print("heard on a click:", said)
        expect(len(set(said)) == len(said), f"a click into {clicked!r} said a line twice: {said}")
        expect(not s.names_clicked_cell or said[-1].startswith(clicked),
               f"a click into {clicked!r} did not end with its name: {said}")
        print("heard on Shift+Tab:", tab_to_next_cell(s, reader, "shift+Tab")[1])
        tab_until(s, reader, clicked)

        # The clue window: its title, then on Tab each memo by its heading, from its first line.
        tab_until(s, reader, "Задания")
        s.key("space")
        print("heard on Задания:", reader.wait_spoken(CLUE_TITLE))
        print("heard on Tab:", reader.wait_spoken("Кроссворд"))
        tab_into_clues(s, reader, "Tab", e2e.ACROSS_CLUES)
        tab_into_clues(s, reader, "Tab", e2e.DOWN_CLUES)
        tab_into_clues(s, reader, "shift+Tab", e2e.ACROSS_CLUES)
        s.screenshot("clues")

        # Back to the crossword by the clue window's button: the window, and its control that
        # had the focus last.
        s.key("shift+Tab")
        reader.wait_spoken("Кроссворд push button")
        s.key("Return")
        said = reader.wait_spoken("Задания push button")
        print("heard on the way back:", said)
        expect(e2e.PROGRAM_TITLE in " ".join(said), f"the crossword window is not named: {said}")

        # The result line was heard once in all, and nothing twice in a row.
        reader.quiet()
        spoken = [line for line in reader.all_spoken() if line not in MODES]
        for line in spoken:
            print("SPOKEN:", line)
        heard = " ".join(spoken)
        expect(heard.count(EMPTY_GRID_RESULT) == 1,
               f"the result line {EMPTY_GRID_RESULT!r} is not heard once: {heard}")
        twice = [a for a, b in zip(spoken, spoken[1:]) if a == b and a not in KEY_ECHOES]
        expect(not twice, f"said twice in a row: {twice}")
    except Exception:
        # Orca's own account of the events, beside the failure's screenshot.
        kept = os.path.join(s.shots, f"{s.scenario}-orca.log")
        shutil.copyfile(reader.log, kept)
        print(f"Orca's log: {kept}", file=sys.stderr)
        raise
    finally:
        reader.stop()
    s.finish()


class ProgramSession(e2e.Session):
    """The desktop program."""

    echoes_letters = True
    # Orca reviews a click in a Qt window by the line under the pointer: when it handles the
    # press after the focus has already moved (a loaded machine), it takes the new cell as
    # its focus silently and then reads the cell's text ("blank"), not its name.
    names_clicked_cell = False

    def finish(self):
        """The program ends with its window, as it should."""
        self.close_window()
        expect(self.wait_exit() == 0, "exit code 0")


def session_for(backend):
    if backend == "linux":
        return ProgramSession
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "web"))
    import browser_session
    return browser_session.session_for(backend)


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("linux", "firefox", "chromium"):
        sys.exit(__doc__)
    e2e.run(main, sys.argv[2:], session_for(sys.argv[1]))

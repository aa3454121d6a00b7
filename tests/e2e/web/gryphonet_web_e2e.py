"""End-to-end driving of a Gryphonet page in a browser: headless Chromium, headless Firefox ESR
or WebKitGTK's MiniBrowser, the engine named by GRYPHONET_WEB_ENGINE (chromium, the default;
firefox; webkit).

A web-only test calls ``run(main)`` with a function that receives an opened ``Page``
(``main(p)``: ``p.wait_focus(...)``, ``p.type_text(...)``, ...); the scenarios of every
backend (../scenarios.py) reach the page through web_player.py.

The scenario's one argument is the page's folder (build/web/Gryphonet). It is served by
python's http.server on 127.0.0.1 on a free port, and opened with a fresh profile that is
removed afterwards: in Debian's Chromium through its chromedriver (python3-selenium), in
Firefox through its own Marionette (marionette.py), in MiniBrowser through WebKitWebDriver,
on an Xvfb of its own (MiniBrowser has no headless mode, and two of its windows on one
display would share the keyboard). Input is WebDriver actions: each driver turns them into
the browser's own trusted key and mouse events, so the page sees them exactly as a player's.
State is read back from the page's elements: a cell's value and aria-label, a panel's
caption, the focused element.

What an engine's driver cannot do (``LACKS``), a test that needs it says, with the reason:
``p.needs(what)`` ends the test as skipped (exit code 77, ctest's SKIP_RETURN_CODE),
``p.lacks(what)`` gives the reason for a part the test leaves out and prints it.

The words of the crossword, the cell names and the grid's layout are those of the Linux
scenarios (../gryphonet_e2e.py).
"""

import functools
import http.server
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import traceback

sys.dont_write_bytecode = True  # nothing written next to the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import gryphonet_e2e as linux  # noqa: E402
from gryphonet_e2e import (Failure, expect, WORDS, word, word_squares, solution,  # noqa: E402,F401
                           cell_name, square_centre, GRID_X, GRID_Y, SQUARE, BUTTONS)

from selenium import webdriver  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.actions.action_builder import ActionBuilder  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.remote.webdriver import WebDriver as RemoteWebDriver  # noqa: E402
from selenium.webdriver.webkitgtk.options import Options as WebKitOptions  # noqa: E402
from selenium.webdriver.webkitgtk.service import Service as WebKitService  # noqa: E402

import marionette  # noqa: E402

PROGRAM_TITLE = linux.PROGRAM_TITLE
CLUE_TITLE = "Задания коссворда"
FIRST_CELL = "По вертикали 1, буква 1 из 7"
FILLER = "Пустая клетка, не входит ни в одно слово"
RESULT = "Вы правильно"
ENDED = "Программа завершена."
RESTART = "Запустить снова"
DEFAULT_SCREENSHOT_DIR = "/tmp/gryphonet-web-e2e"
SCENARIO_TIME_LIMIT = 90  # seconds; CTest allows 120
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
WEBKITDRIVER = "/usr/bin/WebKitWebDriver"
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
ENGINES = ("chromium", "firefox", "webkit")
ENGINE = os.environ.get("GRYPHONET_WEB_ENGINE", "chromium")
SKIPPED = 77  # the exit code of a test its engine cannot run (ctest's SKIP_RETURN_CODE)
NO_EMULATION = ("a phone's screen (touch, three device pixels per CSS pixel) is emulated by "
                "Chromium's DevTools alone")
NO_A11Y_TREE = ("the browser's accessibility tree is read through Chromium's DevTools "
                "(Accessibility.getFullAXTree); this engine's driver has no such command")
NO_INSTALL = ("only Chromium tells through its DevTools how it reads the web app manifest and "
              "whether it would install the page")
# What an engine's driver cannot do, and why.
LACKS = {
    "chromium": {},
    "firefox": {
        "screen emulation": NO_EMULATION + ("; Firefox on the desktop turns WebDriver's touch "
                                            "actions into mouse events"),
        "accessibility tree": NO_A11Y_TREE,
        "installability": NO_INSTALL,
        "dense small screen": ("Firefox's window goes no narrower than 500 CSS px here, so a "
                               "screen 360 CSS px wide at 1.25 device pixels per CSS pixel is "
                               "out of its reach"),
        "fitted look": ("Firefox cannot divide a length by a length in CSS, which the first "
                        "look needs to be fitted to a screen smaller than the design: there it "
                        "shows no look and waits for the program"),
    },
    "webkit": {
        "screen emulation": NO_EMULATION + "; MiniBrowser's smallest window is 447 CSS px wide",
        "accessibility tree": NO_A11Y_TREE,
        "installability": NO_INSTALL,
        "console": ("WebKitWebDriver reads no console, and MiniBrowser writes out no console "
                    "message of a page under automation"),
        "network off": ("WebKitWebDriver cannot take the network away from a running "
                        "MiniBrowser, and a new one would start without the page's offline copy"),
        "word composition": ("WebKitWebDriver has no input-method commands, and GTK's own "
                             "input method composes one character at a time"),
        "text insertion": "WebKitWebDriver has no command that puts text in without keys",
        "dense small screen": ("MiniBrowser's screen density is GTK's whole-number scale, and "
                               "its smallest window is 447 CSS px wide"),
        "same paint": ("WebKitGTK paints the same page differently from one load to the next "
                       "(of five loads of the program alone, some differ from the others at "
                       "about 250 pixels of cell-border overlaps and title-bar shading), so no "
                       "comparison to the pixel holds in it"),
    },
}
KEYS = {"Tab": Keys.TAB, "Enter": Keys.ENTER, "Return": Keys.ENTER, "Space": Keys.SPACE,
        "Backspace": Keys.BACKSPACE,
        "Delete": Keys.DELETE, "Escape": Keys.ESCAPE, "Home": Keys.HOME, "End": Keys.END}
MODIFIERS = {"shift": Keys.SHIFT, "ctrl": Keys.CONTROL, "alt": Keys.ALT}

# What the page is asked about its elements. A panel is a section.form with its caption in
# .titlebar .caption; its controls are inside .client.
_JS = r"""
window.__e2e = {
  panel: function (title) {
    var forms = document.querySelectorAll('section.form');
    for (var i = 0; i < forms.length; ++i) {
      var c = forms[i].querySelector('.titlebar .caption');
      if (c && c.textContent === title) return forms[i];
    }
    return null;
  },
  shown: function (el) {
    return !!el && el.isConnected && !el.closest('[hidden]') && el.getClientRects().length > 0;
  },
  panels: function () {
    var out = [];
    document.querySelectorAll('section.form').forEach(function (f) {
      if (!__e2e.shown(f)) return;
      var c = f.querySelector('.titlebar .caption');
      out.push({title: c ? c.textContent : '', z: Number(getComputedStyle(f).zIndex) || 0,
                active: f.classList.contains('active')});
    });
    return out;
  },
  describe: function (el) {
    if (!el || el === document.body || el === document.documentElement) return null;
    var form = el.closest('section.form');
    var c = form && form.querySelector('.titlebar .caption');
    return {tag: el.tagName.toLowerCase(), name: el.getAttribute('aria-label') || '',
            control: el.getAttribute('data-name'),
            text: el.tagName === 'BUTTON' ? el.textContent : '',
            value: 'value' in el ? el.value : '',
            start: 'selectionStart' in el ? el.selectionStart : null,
            end: 'selectionEnd' in el ? el.selectionEnd : null,
            panel: c ? c.textContent : null};
  },
  cells: function (title) {
    var p = __e2e.panel(title), out = {};
    if (!p) return null;
    p.querySelectorAll('.client input').forEach(function (el) {
      var n = el.getAttribute('aria-label');
      out[n] = out.hasOwnProperty(n) ? null : el.value;  // null: a name given twice
    });
    return out;
  },
  cellCount: function (title) {
    var p = __e2e.panel(title);
    return p ? p.querySelectorAll('.client input').length : -1;
  },
  client: function (title) {
    var p = __e2e.panel(title);
    var r = p.querySelector('.client').getBoundingClientRect();
    return {x: r.left, y: r.top, width: r.width, height: r.height};
  },
  panelRect: function (title) {
    var p = __e2e.panel(title), r = p.getBoundingClientRect();
    return {x: r.left, y: r.top, width: r.width, height: r.height};
  },
  // Client-relative box of a control of a panel, by its aria-label, or by its text.
  box: function (title, selector, name) {
    var p = __e2e.panel(title), c = p.querySelector('.client').getBoundingClientRect();
    var hits = Array.prototype.filter.call(p.querySelectorAll(selector), function (el) {
      return name === null || el.getAttribute('aria-label') === name || el.textContent === name;
    });
    if (hits.length !== 1) return {count: hits.length};
    var r = hits[0].getBoundingClientRect();
    return {count: 1, x: r.left - c.left, y: r.top - c.top, width: r.width, height: r.height};
  },
  labels: function (title) {
    var p = __e2e.panel(title);
    return Array.prototype.map.call(p.querySelectorAll('.client .label'), function (el) {
      return el.textContent;
    });
  },
  memos: function (title) {
    var p = __e2e.panel(title);
    return Array.prototype.map.call(p.querySelectorAll('.client textarea'), function (el) {
      return el.value;
    });
  },
  closeBox: function (title) {
    var r = __e2e.panel(title).querySelector('.titlebar .close').getBoundingClientRect();
    return {x: r.left + r.width / 2, y: r.top + r.height / 2};
  }
};
"""


# Firefox: the page's console messages and errors since the last call (kept in the content
# process's own console services, by the page's window).
FIREFOX_CONSOLE = r"""
  var id = window.windowGlobalChild.innerWindowId, out = [];
  Services.console.getMessageArray().forEach(function (m) {
    if (m instanceof Ci.nsIScriptError && m.innerWindowID == id)
      out.push([m.timeStamp + ' ' + m.errorMessage,
                m.flags & Ci.nsIScriptError.warningFlag ? 'WARNING' : 'SEVERE',
                m.sourceName + ' ' + m.lineNumber + ': ' + m.errorMessage]);
  });
  Cc['@mozilla.org/consoleAPI-storage;1'].getService(Ci.nsIConsoleAPIStorage)
    .getEvents().forEach(function (e) {
      if (e.innerID != id) return;
      var text = Array.prototype.map.call(e.arguments, String).join(' ');
      out.push([e.timeStamp + ' ' + e.level + ' ' + text, e.level.toUpperCase(),
                e.filename + ' ' + e.lineNumber + ': ' + text]);
    });
  return out;
"""


class Unsupported(Exception):
    """The engine cannot do what the test needs; the message says why."""


class Server:
    """A folder served over HTTP on 127.0.0.1 at a free port."""

    class Handler(http.server.SimpleHTTPRequestHandler):
        extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                              **{".wasm": "application/wasm", ".js": "text/javascript"})

        def log_message(self, *args):
            pass

        def handle(self):
            try:
                super().handle()
            except ConnectionError:
                pass  # the browser gave up a request it no longer needs

    def __init__(self, folder, refused=()):
        """refused: paths ("/Gryphonet.js") answered with 404 for as long as they are in
        self.refused."""
        self.refused = set(refused)
        server = self

        class Handler(self.Handler):
            def do_GET(self):
                if self.path.split("?")[0] in server.refused:
                    return self.send_error(404)
                super().do_GET()

        self.httpd = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(Handler, directory=folder))
        self.origin = "http://127.0.0.1:%d" % self.httpd.server_port
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def chromium(scale=1.0, size=(1280, 1024), extra=()):
    """Headless Chromium through chromedriver; returns (driver, profile folder)."""
    profile = tempfile.mkdtemp(prefix="gryphonet-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ["--headless=new", "--disable-gpu", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--no-first-run",
                     "--user-data-dir=" + profile, "--window-size=%d,%d" % size,
                     "--force-device-scale-factor=%g" % scale, "--lang=ru", *extra]:
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
    # Everything the page's console shows, for Page.console().
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    try:
        driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    except Exception:
        shutil.rmtree(profile, ignore_errors=True)
        raise
    return driver, lambda: shutil.rmtree(profile, ignore_errors=True)


def firefox(scale=1.0, size=(1280, 1024)):
    """Headless Firefox ESR over Marionette; returns (driver, what ends it besides quit)."""
    log = os.path.join(tempfile.gettempdir(), f"gryphonet-firefox-{os.getpid()}.log")
    driver = marionette.Firefox(size=size, scale=scale, log_path=log)
    return driver, lambda: os.path.exists(log) and os.remove(log)


XVFB_SCREEN = (2560, 1600)  # room for the largest screen of the tests with a window's frame


def start_xvfb():
    """An X server on a display it picks itself; returns (process, ":N")."""
    ready, tell = os.pipe()
    try:
        proc = subprocess.Popen(["Xvfb", "-displayfd", str(tell), "-nolisten", "tcp",
                                 "-screen", "0", "%dx%dx24" % XVFB_SCREEN],
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, pass_fds=(tell,),
                                start_new_session=True)
        os.close(tell)
        tell = None
        number = linux._wait_ready(ready, 10).strip()
    finally:
        os.close(ready)
        if tell is not None:
            os.close(tell)
    if not number or proc.poll() is not None:
        linux.stop_process(proc)
        raise RuntimeError("Xvfb did not start")
    return proc, ":" + number.decode()


# A desktop's font settings, served on the display as a desktop's settings daemon serves them:
# those of GNOME and of Debian's fontconfig, slight hinting and grey antialiasing. With none
# at all WebKitGTK falls back to full hinting, which lays text out in whole pixels per glyph,
# as no desktop does by default (the bold captions up to 19 px wider than in the others).
DESKTOP_FONT_SETTINGS = 'Xft/Antialias 1\nXft/Hinting 1\nXft/HintStyle "hintslight"\nXft/RGBA "none"\n'


def start_xsettings(display, folder, timeout=10):
    """xsettingsd on the display with DESKTOP_FONT_SETTINGS, once it serves them."""
    settings, log = os.path.join(folder, "xsettingsd.conf"), os.path.join(folder, "xsettingsd.log")
    with open(settings, "w", encoding="utf-8") as f:
        f.write(DESKTOP_FONT_SETTINGS)
    with open(log, "wb") as out:
        proc = subprocess.Popen(["xsettingsd", "-c", settings], env=dict(os.environ, DISPLAY=display),
                                stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                                start_new_session=True)
    deadline = time.monotonic() + timeout
    while proc.poll() is None and time.monotonic() < deadline:
        with open(log, "rb") as f:
            if b"Took ownership" in f.read():
                return proc
        time.sleep(0.05)
    linux.stop_process(proc)
    with open(log, encoding="utf-8", errors="replace") as f:
        raise RuntimeError(f"xsettingsd did not start: {f.read()}")


def webkit(scale=1.0):
    """MiniBrowser through WebKitWebDriver on an Xvfb of its own with a desktop's font
    settings, with its own empty data and cache folders; returns (driver, what ends the rest
    once the driver has quit)."""
    home = tempfile.mkdtemp(prefix="gryphonet-webkit-")
    xvfb, display = start_xvfb()
    try:
        xsettings = start_xsettings(display, home)
    except BaseException:
        linux.stop_process(xvfb)
        shutil.rmtree(home, ignore_errors=True)
        raise
    env = dict(os.environ, DISPLAY=display, GDK_SCALE=str(int(scale)), LANG="ru_RU.UTF-8",
               XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CONFIG_HOME=os.path.join(home, "config"))
    service = WebKitService(WEBKITDRIVER, log_path=os.path.join(home, "driver.log"), env=env)

    def end():
        service.stop()
        linux.stop_process(xsettings)
        linux.stop_process(xvfb)
        shutil.rmtree(home, ignore_errors=True)

    try:
        service.start()
        options = WebKitOptions()
        options.binary_location = MINIBROWSER
        options.add_argument("--automation")
        driver = RemoteWebDriver(command_executor=service.service_url, options=options)
    except BaseException:
        end()
        raise
    return driver, end


def fit_viewport(driver, size, timeout=5):
    """Sizes the window so that the page's viewport is size (CSS pixels), and waits until the
    page has it (a window manager, or MiniBrowser's own, may resize it a moment later)."""
    def inner():
        return tuple(driver.execute_script("return [innerWidth, innerHeight];"))

    for _ in range(3):
        was = inner()
        if was == tuple(size):
            return
        outer = driver.get_window_rect()
        driver.set_window_rect(width=outer["width"] + size[0] - was[0],
                               height=outer["height"] + size[1] - was[1])
        deadline = time.monotonic() + timeout
        while inner() == was and time.monotonic() < deadline:
            time.sleep(0.02)
    raise RuntimeError(f"the viewport stays {inner()}, not {size}")


BROWSERS = {"chromium": chromium, "firefox": firefox, "webkit": webkit}
VIEWPORT = (1280, 1024)


class Page:
    """A Gryphonet page in headless Chromium, with input and read-back."""

    def __init__(self, folder, scale=1.0, engine=None, size=None):
        """A browser of the engine (default: GRYPHONET_WEB_ENGINE) on the folder's page, its
        viewport size CSS pixels if given."""
        self.folder = folder
        self.scale = scale
        self.engine = engine or ENGINE
        self._seen = set()  # the console messages console() has given
        if self.engine not in ENGINES:
            raise RuntimeError(f"no engine {self.engine!r}: one of {', '.join(ENGINES)}")
        self.server = Server(folder)
        try:
            self.driver, self._end = BROWSERS[self.engine](scale)
        except BaseException:
            self.server.close()
            raise
        try:
            # Chromium's window is as chromium() makes it; the others' viewport is the size
            # asked for, or VIEWPORT.
            if size or self.engine != "chromium":
                fit_viewport(self.driver, size or VIEWPORT)
            self.driver.set_script_timeout(20)
        except BaseException:
            self.close()  # no browser left behind by a page that did not come up
            raise
        self.shots = os.environ.get("E2E_SCREENSHOT_DIR") or DEFAULT_SCREENSHOT_DIR
        os.makedirs(self.shots, exist_ok=True)
        self.scenario = os.path.splitext(os.path.basename(sys.argv[0]))[0]

    def close(self):
        try:
            self.driver.quit()
        finally:
            self.server.close()
            self._end()

    def lacks(self, what):
        """Why the engine cannot do what, or None; a test that leaves a part out for it
        says so."""
        reason = LACKS[self.engine].get(what)
        if reason:
            print(f"not checked in {self.engine}: {what}: {reason}")
        return reason

    def needs(self, what):
        """Ends the test as skipped if the engine cannot do what."""
        reason = LACKS[self.engine].get(what)
        if reason:
            raise Unsupported(f"{what}: {reason}")

    # -- the page

    def open(self, path="index.html"):
        """Opens the page and waits until the crossword panel is shown."""
        self.driver.get(self.server.origin + "/" + path)
        self._ready()

    def _ready(self):
        # The page counts as focused, as the active window of a desktop would be (headless
        # Chromium has no active window).
        if self.engine == "chromium":
            self.driver.execute_cdp_cmd("Emulation.setFocusEmulationEnabled", {"enabled": True})
        self.wait_for(lambda: self.js("return !!window.Module && !!document.getElementById('desktop')"),
                      "the page's script")
        self.wait_for(lambda: self.panel_shown(PROGRAM_TITLE), f"the panel {PROGRAM_TITLE!r}",
                      timeout=15, explain=self._page_errors)

    def network_off(self):
        """Takes the network away from the browser and disables its HTTP cache."""
        self.needs("network off")
        if self.engine == "firefox":
            self.driver.chrome_script("""
                Services.prefs.setBoolPref('browser.cache.disk.enable', false);
                Services.prefs.setBoolPref('browser.cache.memory.enable', false);
                Services.prefs.setBoolPref('network.disable-localhost-when-offline', true);
                Services.io.manageOfflineStatus = false;
                Services.io.offline = true;""")
            return
        self.driver.execute_cdp_cmd("Network.enable", {})
        self.driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        self.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})

    def console(self):
        """What the page's console has shown since the last call: [(level, message)]."""
        if self.engine == "firefox":
            new = [m for m in self.driver.system_script(FIREFOX_CONSOLE) if m[0] not in self._seen]
            self._seen.update(key for key, _, _ in new)
            return [(level, message) for _, level, message in new]
        self.needs("console")
        return [(e["level"], e["message"]) for e in self.driver.get_log("browser")]

    def _page_errors(self):
        try:
            logs = [m for _, m in self.console()]
        except Exception:
            logs = []
        return "the browser's console: " + ("; ".join(logs[-10:]) or "nothing")

    def js(self, script, *args):
        """Runs script in the page with the read-back helpers (__e2e) in place."""
        return self.driver.execute_script(
            "if (!window.__e2e) {" + _JS + "}\n" + script, *args)

    def panel_shown(self, title):
        return bool(self.js("return __e2e.shown(__e2e.panel(arguments[0]));", title))

    def panels(self):
        """The shown panels, back to front: [{title, z, active}]."""
        return sorted(self.js("return __e2e.panels();"), key=lambda p: p["z"])

    def front_panel(self):
        shown = self.panels()
        return shown[-1]["title"] if shown else None

    def active_panels(self):
        return [p["title"] for p in self.panels() if p["active"]]

    def focused(self):
        """The focused element: {tag, name (aria-label), control (the control's name), text,
        value, start, end, panel}, or None."""
        return self.js("return __e2e.describe(document.activeElement);")

    def describe_focus(self):
        f = self.focused()
        if f is None:
            return "nothing"
        return f"the {f['tag']} {f['name'] or f['text']!r} of {f['panel']!r}"

    def wait_focus(self, name, panel=PROGRAM_TITLE, timeout=5, tag=None):
        """Waits until the focused element is the cell with this aria-label (or the button
        with this text; any element of the tag if name is None) in the panel."""
        def there():
            f = self.focused()
            return (f is not None and f["panel"] == panel and (tag is None or f["tag"] == tag)
                    and (name is None or name in (f["name"], f["text"])))
        self.wait_for(there, f"the focus on {name or tag!r} in {panel!r}", timeout,
                      lambda: f"it is on {self.describe_focus()}")

    def cells(self, panel=PROGRAM_TITLE):
        """{aria-label: value} of the panel's cells."""
        cells = self.js("return __e2e.cells(arguments[0]);", panel)
        expect(cells is not None, f"no panel {panel!r}")
        twice = [n for n, v in cells.items() if v is None]
        expect(not twice, f"names given to more than one cell: {twice}")
        return cells

    def grid(self):
        """{(column, row): text} of the cell at every letter square."""
        return linux.by_square(self.cells())

    def labels(self, panel=PROGRAM_TITLE):
        return self.js("return __e2e.labels(arguments[0]);", panel)

    def label_starting(self, prefix):
        hits = [t for t in self.labels() if t.startswith(prefix)]
        expect(len(hits) <= 1, f"more than one label starts {prefix!r}: {hits}")
        return hits[0] if hits else None

    def control_text(self, name, panel=PROGRAM_TITLE):
        """The text of the panel's control with this name (data-name), None if it has none."""
        return self.js("""var el = __e2e.panel(arguments[0]).querySelector(
                            '.client [data-name="' + arguments[1] + '"]');
                          return el ? ('value' in el && el.tagName !== 'BUTTON' ? el.value
                                                                             : el.textContent)
                                    : null;""", panel, name)

    def memos(self, panel=CLUE_TITLE):
        return self.js("return __e2e.memos(arguments[0]);", panel)

    def box(self, panel, selector, name=None):
        """(x, y, width, height) in the panel's client area of its one control that matches
        selector and has this aria-label or text."""
        b = self.js("return __e2e.box(arguments[0], arguments[1], arguments[2]);",
                    panel, selector, name)
        expect(b["count"] == 1, f"{b['count']} controls {selector} {name!r} in {panel!r}")
        return tuple(round(b[k], 2) for k in ("x", "y", "width", "height"))

    # -- input

    def _actions(self):
        return ActionChains(self.driver, duration=0)

    def click_at(self, x, y):
        """A left click of the mouse at a point of the page (CSS pixels of the viewport)."""
        builder = ActionBuilder(self.driver, duration=0)
        builder.pointer_action.move_to_location(int(round(x)), int(round(y)))
        builder.pointer_action.click()
        builder.perform()

    def drag_mouse(self, points):
        """The left button pressed at the first point, the mouse moved through the others
        and released at the last (CSS pixels of the viewport)."""
        builder = ActionBuilder(self.driver, duration=0)
        pointer = builder.pointer_action
        pointer.move_to_location(*(int(round(c)) for c in points[0]))
        pointer.pointer_down()
        for x, y in points[1:]:
            pointer.move_to_location(int(round(x)), int(round(y)))
        pointer.pointer_up()
        builder.perform()

    def click_client(self, x, y, panel=PROGRAM_TITLE):
        """A click at a point in a panel's client area."""
        c = self.js("return __e2e.client(arguments[0]);", panel)
        self.click_at(c["x"] + x, c["y"] + y)

    def click_square(self, column, row):
        self.click_client(*square_centre(column, row))

    def click_button(self, caption, panel=PROGRAM_TITLE):
        """Clicks the middle of a button of a panel, where the page shows it."""
        x, y, w, h = self.box(panel, "button", caption)
        if panel == PROGRAM_TITLE and caption in BUTTONS:
            expect((x, y, w, h) == BUTTONS[caption],
                   f"the button {caption!r} is at {(x, y, w, h)}, not at {BUTTONS[caption]}")
        self.click_client(x + w / 2, y + h / 2, panel)

    def click_close_box(self, panel):
        at = self.js("return __e2e.closeBox(arguments[0]);", panel)
        self.click_at(at["x"], at["y"])

    def type_text(self, text):
        """Types text as key presses."""
        if text:
            self._actions().send_keys(text).perform()

    def key(self, *keys):
        """Presses keys one after another, e.g. key("Tab"), key("shift+Tab", "ctrl+a")."""
        for k in keys:
            *mods, last = k.split("+")
            chain = self._actions()
            for m in mods:
                chain.key_down(MODIFIERS[m.lower()])
            chain.send_keys(KEYS.get(last, last))
            for m in reversed(mods):
                chain.key_up(MODIFIERS[m.lower()])
            chain.perform()

    # -- screenshots

    def hide_caret(self):
        """Makes the carets of the page's fields transparent, for screenshots to be compared
        (a caret blinks)."""
        self.driver.execute_async_script("""
            var done = arguments[arguments.length - 1];
            var sheet = new CSSStyleSheet();
            sheet.replaceSync('input, textarea { caret-color: transparent !important; }');
            document.adoptedStyleSheets = document.adoptedStyleSheets.concat([sheet]);
            // WebKit draws the caret anew only when it blinks or moves: it is moved where it is.
            var el = document.activeElement;
            if (el && el.setSelectionRange) el.setSelectionRange(el.selectionStart, el.selectionEnd);
            requestAnimationFrame(function () { requestAnimationFrame(function () { done(); }); });""")

    def screenshot(self, name):
        """The viewport, in device pixels, into E2E_SCREENSHOT_DIR/<scenario>-<name>.png
        (<scenario>-<name>-<engine>.png in another engine than Chromium)."""
        engine = "" if self.engine == "chromium" else "-" + self.engine
        path = os.path.join(self.shots, f"{self.scenario}-{name}{engine}.png")
        self.driver.save_screenshot(path)
        print(f"screenshot: {path}")
        return path

    # -- waiting

    def wait_for(self, condition, what, timeout=5, explain=None):
        linux.wait_for(condition, what, timeout, explain, interval=0.05)


def differences(grid, expected):
    return {sq: (grid[sq], want) for sq, want in expected.items() if grid[sq] != want}


def differing_pixels(a, b, fuzz=0):
    """How many pixels of two screenshots differ by more than fuzz % of a channel's range
    (ImageMagick), or what it said if it could not compare them."""
    run = subprocess.run(["compare", "-fuzz", "%g%%" % fuzz, "-metric", "AE", a, b, "null:"],
                         capture_output=True, text=True)
    try:
        return int(float(run.stderr.split()[0]))
    except (IndexError, ValueError):
        return run.stderr.strip()


def _time_is_up(signum, frame):
    raise Failure(f"the scenario ran longer than {SCENARIO_TIME_LIMIT} s")


def run(main, scale=1.0, argv=None, name=None, needs=()):
    """Opens the page of the folder given on the command line (argv, default: the script's
    own arguments), runs main(page) and exits with 0 if it passed, 1 if an expectation
    failed, 2 on any other error, SKIPPED if the engine cannot do what the test needs (needs:
    what it needs throughout, checked before a browser starts). Further arguments are the
    scenario's own (sys.argv[2:]). name (default: the script's) names the screenshots."""
    argv = sys.argv[1:] if argv is None else argv
    if len(argv) < 1:
        sys.exit(f"usage: /usr/bin/python3 {sys.argv[0]} PAGE-FOLDER [OPTIONS]")
    folder = os.path.abspath(argv[0])
    if not os.path.isfile(os.path.join(folder, "index.html")):
        sys.exit(f"FAIL: no index.html in {folder}")
    signal.signal(signal.SIGALRM, _time_is_up)
    # Ended from outside (ctest's timeout): the browser, in a session of its own, is ended too.
    signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit(128 + signum))
    signal.alarm(SCENARIO_TIME_LIMIT)
    started = time.monotonic()
    page = None
    name = name or os.path.splitext(os.path.basename(sys.argv[0]))[0]
    try:
        for what in needs:
            if what in LACKS[ENGINE]:
                raise Unsupported(f"{what}: {LACKS[ENGINE][what]}")
        page = Page(folder, scale)
        page.scenario = name
        page.open()
        main(page)
    except Unsupported as e:
        print(f"SKIP: {name} in {ENGINE}: {e}")
        sys.exit(SKIPPED)
    except Failure as e:
        print(f"FAIL: {name}: {e}", file=sys.stderr)
        _failure_screenshot(page)
        sys.exit(1)
    except Exception:
        traceback.print_exc()
        _failure_screenshot(page)
        sys.exit(2)
    finally:
        signal.alarm(0)
        if page is not None:
            page.close()
    print(f"PASS: {name} in {ENGINE} ({time.monotonic() - started:.1f} s)")
    sys.exit(0)


def _failure_screenshot(page):
    if page is None:
        return
    try:
        page.screenshot("failure")
    except Exception as e:
        print(f"(no screenshot of the failure: {e})", file=sys.stderr)

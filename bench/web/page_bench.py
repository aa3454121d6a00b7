#!/usr/bin/python3
"""Figures of the web page in headless Chromium: start-up against a page with one line of
text, the worst-case check timed inside the page, and the page's transferred size.

  /usr/bin/python3 bench/web/page_bench.py                     # build/web, 15 runs each
  /usr/bin/python3 bench/web/page_bench.py --runs 31 --checks 200
  /usr/bin/python3 bench/web/page_bench.py --build             # cmake --workflow --preset web first
  /usr/bin/python3 bench/web/page_bench.py --folder DIR        # another page folder

The browser is headless Chromium driven over its DevTools pipe, not through WebDriver (see
Browser). Start-up: one browser, every file served with Cache-Control: no-store, every run a
fresh navigation from about:blank; the Gryphonet page and the one-line page alternate, one
warm-up run each. Time to first contentful paint is the page's own paint timing entry; the
time to the first cell's focus is performance.now() at the first focusin on the cell
"По вертикали 1, буква 1 из 7", recorded by a script the browser runs before the page's own.
Both count from the navigation's start. A third page, the one line above 107 plain inputs
at the grid's places (no script), shows what the cells alone cost the first paint.

The check: the page is opened once; before every click, untimed, the cells are written
through their elements (every across word right in lower case, a hard sign in every cell of
down words alone) and "Проверить" takes the focus; then the button is pressed in one of three
ways, by turns: the script's click(), a real mouse click at its middle (DevTools
Input.dispatchMouseEvent: move, press, release) and a real Space on it (Input.dispatchKeyEvent:
down, up). Each runs the program's click handler: 123 changes, each raising its cell's change
event and the focus move of its rule. What is timed is the click event's handling, from a
capturing listener of the window to a bubbling one (performance.now()), so all three are timed
alike; for the script's click() a second figure adds the style and layout the browser does
next (a forced layout). After every click the grid is compared with what the check must
leave, and the focused control with the one the script's click() leaves. The page is served
cross-origin isolated, so performance.now() has 5 us steps rather than 100 us.

Size: the files the page fetched at start (its resource timing entries and the document),
each compressed with gzip -9, with and without the font; the double-size griffin, which only
a dense screen fetches, is listed apart.
"""

import argparse
import functools
import gzip
import http.server
import json
import os
import statistics
import subprocess
import sys
import threading
import time
import urllib.parse


HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import gryphonet_e2e as words  # noqa: E402  (the word table of the end-to-end tests)
sys.path.insert(0, os.path.join(ROOT, "packaging", "web"))
import devtools_pipe  # noqa: E402  (the browser over its DevTools pipe, as the build drives it)

FIRST_CELL = "По вертикали 1, буква 1 из 7"
ONE_LINE = ("<!doctype html><html lang=\"ru\"><head><meta charset=\"utf-8\">"
            "<title>Одна строка</title></head><body><p>Кроссворд по теме: Герб Грифоновых</p>"
            "</body></html>")
# A second yardstick: the same line above 107 plain inputs at the grid's places, no script:
# what the cells alone cost the first frame.
INPUTS = ONE_LINE.replace("</p>", "</p>" + "".join(
    "<input aria-label=\"%d\" style=\"position:absolute;left:%dpx;top:%dpx;width:17px;height:17px\">"
    % (i, 208 + 16 * (i % 14), 40 + 16 * (i // 14)) for i in range(107)))
FCP_GOAL, CHECK_GOAL_MS, SIZE_GOAL = 1.3, 1.0, 400 * 1024

# Runs in every document before its own scripts: when the first cell first has the focus.
FOCUS_PROBE = """
document.addEventListener('focusin', function (e) {
  if (window.__firstCellFocus === undefined && e.target.getAttribute &&
      e.target.getAttribute('aria-label') === %r) window.__firstCellFocus = performance.now();
}, true);
""" % FIRST_CELL

STARTUP = """
  var fcp = performance.getEntriesByName('first-contentful-paint')[0];
  return {fcp: fcp ? fcp.startTime : null,
          focus: window.__firstCellFocus === undefined ? null : window.__firstCellFocus};
"""

# Runs once in the checked page: the time of every click's handling, from the window's
# capturing listener (the first to hear it) to its bubbling one (the last).
CLICK_PROBE = """
  window.__clicks = [];
  window.addEventListener('click', function () { window.__clickStart = performance.now(); }, true);
  window.addEventListener('click', function () {
    window.__clicks.push(performance.now() - window.__clickStart);
  }, false);
"""

# Writes the worst-case grid through the elements, gives the check button the focus and
# returns its middle; with the script's click, also clicks it and returns the time of the
# click with the layout after it.
PREPARE = """
  var grid = arguments[0], title = arguments[1], click = arguments[2];
  var form = Array.prototype.filter.call(document.querySelectorAll('section.form'), function (f) {
    return f.querySelector('.titlebar .caption').textContent === title;
  })[0];
  var cells = {};
  form.querySelectorAll('.client input').forEach(function (el) {
    cells[el.getAttribute('aria-label')] = el;
  });
  var button = Array.prototype.filter.call(form.querySelectorAll('button'), function (b) {
    return b.textContent === '\\u041f\\u0440\\u043e\\u0432\\u0435\\u0440\\u0438\\u0442\\u044c';
  })[0];
  for (var name in grid) cells[name].value = grid[name];
  button.focus();
  document.body.offsetHeight;  // the preparation's own layout, outside the timing
  var r = button.getBoundingClientRect();
  var result = {x: r.left + r.width / 2, y: r.top + r.height / 2,
                isolated: window.crossOriginIsolated};
  if (click) {
    var t0 = performance.now();
    button.click();
    document.body.offsetHeight;
    result.layout = performance.now() - t0;
  }
  return result;
"""

# What the click left: its time, the cells that differ from what the check must leave, and
# the focused control.
CHECKED = """
  var wantAfter = arguments[0];
  var wrong = [];
  document.querySelectorAll('section.form .client input').forEach(function (el) {
    var n = el.getAttribute('aria-label');
    if (n in wantAfter && el.value !== wantAfter[n]) wrong.push([n, el.value]);
  });
  var f = document.activeElement;
  return {times: window.__clicks.splice(0), wrong: wrong.slice(0, 5),
          focus: f && (f.getAttribute('aria-label') || f.textContent)};
"""

SPACE = dict(key=" ", code="Space", windowsVirtualKeyCode=32, nativeVirtualKeyCode=32)
CLICKS = ("script click()", "mouse click", "Space")

class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript"})
    pages = {}

    def end_headers(self):
        # Cross-origin isolation: a finer performance.now().
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def do_GET(self):
        page = self.pages.get(self.path.split("?")[0])
        if page is None:
            return super().do_GET()
        body = page.encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class Browser:
    """Headless Chromium driven over its DevTools pipe: navigation, script evaluation and the
    protocol's own input events, with no WebDriver session (chromedriver) adding its own work
    to the timings."""

    def __init__(self, folder):
        handler = type("BenchHandler", (Handler,), {"pages": {"/__one_line__.html": ONE_LINE,
                                                            "/__inputs__.html": INPUTS}})
        self.server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(handler, directory=folder))
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.origin = "http://127.0.0.1:%d" % self.server.server_port
        self.browser = devtools_pipe.Chromium(prefix="gryphonet-bench-chromium-")
        self.version = self.browser.version
        self.cdp = self.browser.cdp
        self.evaluate = self.browser.evaluate
        self.cdp("Page.enable")  # for the probe below; it costs the page nothing measurable
        self.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": FOCUS_PROBE})
        # The page counts as focused, as the active window of a desktop would be; else a
        # headless page raises no focus events.
        self.cdp("Emulation.setFocusEmulationEnabled", {"enabled": True})

    def call(self, function, *arguments):
        return self.evaluate("(function () {%s})(%s)" % (
            function, ", ".join(json.dumps(a, ensure_ascii=False) for a in arguments)))

    def open(self, path):
        self.cdp("Page.navigate", {"url": "about:blank"})
        self.wait("return location.href", lambda v: v == "about:blank")
        url = self.origin + "/" + path
        self.cdp("Page.navigate", {"url": url})
        self.wait("return location.href", lambda v: v == url)

    def wait(self, script, ready, timeout=15):
        deadline = time.monotonic() + timeout
        while True:
            try:
                value = self.call(script)
            except RuntimeError:
                value = None  # the document went away in between
            if ready(value):
                return value
            if time.monotonic() > deadline:
                raise RuntimeError(f"the page did not get there in {timeout} s: {value}")
            time.sleep(0.01)

    def close(self):
        self.browser.close()
        self.server.shutdown()


def median(values):
    return statistics.median(values)


def startup(browser, runs):
    rows = []
    for run in range(runs + 1):  # run 0 warms up
        browser.open("Gryphonet/index.html")
        page = browser.wait(STARTUP, lambda v: v["fcp"] is not None and v["focus"] is not None)
        browser.open("__one_line__.html")
        line = browser.wait(STARTUP, lambda v: v["fcp"] is not None)
        browser.open("__inputs__.html")
        inputs = browser.wait(STARTUP, lambda v: v["fcp"] is not None)
        if run:
            rows.append((page["fcp"], page["focus"], line["fcp"], inputs["fcp"]))
            print(f"  run {run:2d}: Gryphonet FCP {page['fcp']:6.1f} ms, first cell focused "
                  f"{page['focus']:6.1f} ms; one-line page FCP {line['fcp']:6.1f} ms; "
                  f"with 107 inputs {inputs['fcp']:6.1f} ms", flush=True)
    return rows


def worst_grid():
    """{cell name: text} before the check, and after it."""
    before, after = {}, {}
    for square, letter in words.solution().items():
        name = words.cell_name(square)
        across = name.startswith("По горизонтали")
        before[name] = letter.lower() if across else "ъ"
        after[name] = letter if across else ""
    return before, after


def press(browser, how, x, y):
    """Presses the focused check button as the player does: the mouse at (x, y), or Space."""
    if how == "mouse click":
        browser.cdp("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x, "y": y})
        for kind in ("mousePressed", "mouseReleased"):
            browser.cdp("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y,
                                                     "button": "left", "buttons": 1,
                                                     "clickCount": 1})
    else:
        browser.cdp("Input.dispatchKeyEvent", dict(SPACE, type="keyDown", text=" ",
                                                   unmodifiedText=" "))
        browser.cdp("Input.dispatchKeyEvent", dict(SPACE, type="keyUp"))


def check(browser, count):
    """The worst check, pressed each way by turns: {how: times}, the layouts after the
    script's clicks, the number of changes and whether the timer is fine."""
    browser.open("Gryphonet/index.html")
    browser.wait(STARTUP, lambda v: v["focus"] is not None)
    browser.evaluate(CLICK_PROBE)
    before, after = worst_grid()
    changes = sum(1 for n in before if n.startswith("По горизонтали")) \
        + sum(1 for n in before if "вертикали" in n)  # 106 cells; crossings twice: 123
    times, layouts, focus = {how: [] for how in CLICKS}, [], {}
    for i in range(count + 5):  # 5 warm-up rounds
        for how in CLICKS:
            script = how == CLICKS[0]
            r = browser.call(PREPARE, before, words.PROGRAM_TITLE, script)
            if not script:
                press(browser, how, r["x"], r["y"])
            # The input events are handled by the time their commands are answered.
            done = browser.call(CHECKED, after)
            if done["wrong"] or len(done["times"]) != 1:
                raise RuntimeError(f"{how}: {len(done['times'])} clicks, cells other than "
                                   f"expected: {done['wrong']}")
            focus.setdefault(done["focus"], set()).add(how)
            if i >= 5:
                times[how].append(done["times"][0])
                if script:
                    layouts.append(r["layout"])
    if len(focus) != 1:
        raise RuntimeError(f"the focus ended on different controls: {focus}")
    return times, layouts, changes, r["isolated"]


def sizes(browser, folder):
    browser.open("Gryphonet/index.html")
    browser.wait(STARTUP, lambda v: v["focus"] is not None)
    # The document's own scripts too: a resource timing entry can be missing when the
    # entries are read.
    urls = browser.call("return [location.href].concat(performance.getEntriesByType('resource')"
                        ".map(function (e) { return e.name; }), Array.prototype.map.call("
                        "document.querySelectorAll('script[src]'), function (s) { return s.src; }));")
    files = []
    for url in dict.fromkeys(urls):
        path = urllib.parse.unquote(urllib.parse.urlparse(url).path).lstrip("/")
        full = os.path.join(folder, path)
        if os.path.isfile(full):
            files.append(full)
    dense = os.path.join(folder, "Gryphonet", "griffin@2x.webp")
    table = []
    for full in files + ([dense] if os.path.isfile(dense) and dense not in files else []):
        with open(full, "rb") as f:
            data = f.read()
        table.append((os.path.relpath(full, folder), len(data), len(gzip.compress(data, 9)),
                      full == dense and full not in files))
    return table


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--folder", default=os.path.join(ROOT, "build", "web"),
                        help="the folder that holds Gryphonet/index.html (build/web)")
    parser.add_argument("--runs", type=int, default=15, help="start-up runs of each page")
    parser.add_argument("--checks", type=int, default=100, help="timed checks")
    parser.add_argument("--build", action="store_true", help="cmake --workflow --preset web first")
    parser.add_argument("--check-only", action="store_true", help="the check alone")
    args = parser.parse_args()
    if args.build:
        subprocess.run(["cmake", "--workflow", "--preset", "web"], cwd=ROOT, check=True)
    folder = os.path.abspath(args.folder)
    if not os.path.isfile(os.path.join(folder, "Gryphonet", "index.html")):
        sys.exit(f"no Gryphonet/index.html in {folder}: build the web preset first")

    browser = Browser(folder)
    try:
        print(f"{browser.version}, "
              f"{os.cpu_count()} CPUs, load average {os.getloadavg()[0]:.2f}")
        if not args.check_only:
            print(f"Start-up, {args.runs} runs each, alternating:")
            rows = startup(browser, args.runs)
        times, layouts, changes, isolated = check(browser, args.checks)
        if not args.check_only:
            table = sizes(browser, folder)
    finally:
        browser.close()

    if not args.check_only:
        fcp, focus, line, inputs = (median(column) for column in zip(*rows))
        print()
        print_startup(fcp, focus, line, inputs)
    print_check(times, layouts, changes, isolated, args.checks)
    if not args.check_only:
        print()
        print_sizes(table)


def print_startup(fcp, focus, line, inputs):
    print(f"first contentful paint: Gryphonet {fcp:.1f} ms, one-line page {line:.1f} ms "
          f"(medians): {fcp / line:.2f} x, goal <= {FCP_GOAL} x: "
          f"{'met' if fcp / line <= FCP_GOAL else 'missed'}")
    print(f"  the one-line page with 107 plain inputs: {inputs:.1f} ms, {inputs / line:.2f} x")
    print(f"first cell focused: {focus:.1f} ms (median), {focus / line:.2f} x the one-line "
          f"page's first paint")


def print_check(times, layouts, changes, isolated, checks):
    print(f"worst-case check ({changes} changes, {checks} of each, by turns, "
          f"performance.now() {'cross-origin isolated' if isolated else 'coarse'}), the click's "
          f"handling, goal <= {CHECK_GOAL_MS} ms:")
    for how in CLICKS:
        t = times[how]
        print(f"  {how:15s} median {median(t):.3f} ms, min {min(t):.3f}, max {max(t):.3f}: "
              f"{'met' if median(t) <= CHECK_GOAL_MS else 'missed'}")
    print(f"  script click() with the layout after it: median {median(layouts):.3f} ms, "
          f"max {max(layouts):.3f}")


def print_sizes(table):
    print("transferred at start (gzip -9):")
    for name, raw, packed, only_dense in table:
        print(f"  {name:40s} {raw:8d} B -> {packed:7d} B{'  (dense screens only)' if only_dense else ''}")
    font = sum(p for n, _, p, d in table if not d and n.endswith((".ttf", ".woff", ".woff2")))
    total = sum(p for _, _, p, d in table if not d)
    print(f"  without the font: {(total - font) / 1024:.1f} KiB, goal <= {SIZE_GOAL // 1024} KiB: "
          f"{'met' if total - font <= SIZE_GOAL else 'missed'}; with the font: {total / 1024:.1f} KiB")
    dense = [p for _, _, p, d in table if d]
    if dense:
        print(f"  a dense screen fetches the double-size griffin instead: {dense[0] / 1024:.1f} KiB")


if __name__ == "__main__":
    main()

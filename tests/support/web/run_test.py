#!/usr/bin/python3
"""Runs a test program built for the web in headless Chromium.

  run_test.py PROGRAM.js [ARGS...]

Serves the program's folder on 127.0.0.1, opens a page that runs PROGRAM.js
with ARGS as its command line and the runner's GRYPHONET_* variables as its
environment, prints what the program prints and exits with
its exit code, so ctest (as the cross-compiling emulator) and
gtest_discover_tests see it as an ordinary test program. While the program
runs, it asks this runner, through the page's GFDriver queue, for the player's
input; the runner answers with trusted events of the Chrome DevTools Protocol
(Input.dispatchKeyEvent, Input.dispatchMouseEvent) and with screenshots
(Page.captureScreenshot), sent over the browser's DevTools pipe
(packaging/web/devtools_pipe.py), as the build and the benchmarks drive it: no
WebDriver session stands between, so an event costs a few milliseconds.

Environment:
  GRYPHONET_WEB_SCALE    device pixels per CSS pixel (default 1)
  GRYPHONET_WEB_TIMEOUT  seconds before the run counts as hung (default 120)
  GRYPHONET_WEB_PAGE     the page to open, relative to the program's folder,
                         instead of the runner's own (for a built page)

Other tools (end-to-end tests, benchmarks) can reuse Browser and the key
tables below: Browser(folder) serves a folder and opens Chromium on it.
"""
import functools
import http.server
import json
import os
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # nothing written next to the sources
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "packaging", "web"))
import devtools_pipe  # noqa: E402  (the browser over its DevTools pipe)

# The keys of tests/support/Driver.h, in its order: (key, code, virtual key
# code, text it types).
KEYS = [
    ("Tab", "Tab", 9, None),
    ("Enter", "Enter", 13, "\r"),
    (" ", "Space", 32, " "),
    ("Backspace", "Backspace", 8, None),
    ("Delete", "Delete", 46, None),
    ("Home", "Home", 36, None),
    ("End", "End", 35, None),
    ("ArrowLeft", "ArrowLeft", 37, None),
    ("ArrowRight", "ArrowRight", 39, None),
    ("Escape", "Escape", 27, None),
    ("a", "KeyA", 65, "a"),
    ("c", "KeyC", 67, "c"),
    ("v", "KeyV", 86, "v"),
    ("x", "KeyX", 88, "x"),
    ("y", "KeyY", 89, "y"),
    ("z", "KeyZ", 90, "z"),
]
SHIFT, CONTROL = 1, 2
# Modifier bits of the protocol.
CDP_ALT, CDP_CTRL, CDP_SHIFT = 1, 2, 8


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript"})
    pages = {}

    def do_GET(self):
        path = self.path.split("?")[0]
        page = self.pages.get(path)
        if page is None:
            return super().do_GET()
        body = page.encode("utf-8")
        kind = "text/javascript" if path.endswith(".js") else "text/html"
        self.send_response(200)
        self.send_header("Content-Type", kind + "; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class Browser:
    """Headless Chromium on a folder served at http://127.0.0.1:PORT/."""

    def __init__(self, folder, pages=None, scale=1.0, size=(1280, 1024)):
        handler = type("FolderHandler", (Handler,), {"pages": dict(pages or {})})
        self.server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(handler, directory=folder))
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.origin = "http://127.0.0.1:%d" % self.server.server_port
        # A browser that fails to come up on a loaded machine gets one more go.
        for attempt in (1, 2):
            try:
                # Frames as fast as the page makes them: after an input event the
                # browser runs no other task of the page before its next frame, which
                # at the screen's rate would be most of an event's time.
                self.browser = devtools_pipe.Chromium(size=size, scale=scale,
                                                      extra=["--disable-frame-rate-limit"])
                break
            except Exception:
                if attempt == 2:
                    self.server.shutdown()
                    raise
                time.sleep(1)
        self.evaluate = self.browser.evaluate
        self.cdp("Browser.grantPermissions", {
            "origin": self.origin,
            "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]}, session=False)

    def cdp(self, command, parameters=None, session=True):
        return self.browser.cdp(command, parameters, session=session)

    def open(self, path):
        self.cdp("Page.navigate", {"url": self.origin + "/" + path})
        # The page counts as focused, as a window on a desktop would be, and is the
        # browser's front tab: else the browser refuses a paste from the keyboard.
        self.cdp("Emulation.setFocusEmulationEnabled", {"enabled": True})
        self.cdp("Page.bringToFront")

    # A key's or click's events go to the browser together (it handles them in their
    # order); the next key waits for the last one's answer, by when the page has
    # handled it.
    def type(self, text):
        for character in iter_characters(text):
            self.events("Input.dispatchKeyEvent", [
                {"type": "keyDown", "key": character, "text": character,
                 "unmodifiedText": character},
                {"type": "keyUp", "key": character}])

    def press(self, index, modifiers=0):
        key, code, virtual, text = KEYS[index]
        flags = (CDP_SHIFT if modifiers & SHIFT else 0) | (CDP_CTRL if modifiers & CONTROL else 0)
        down = {"type": "rawKeyDown", "key": key, "code": code, "windowsVirtualKeyCode": virtual,
                "nativeVirtualKeyCode": virtual, "modifiers": flags}
        if text is not None and not flags & CDP_CTRL:
            down.update(type="keyDown", text=text, unmodifiedText=text)
        self.events("Input.dispatchKeyEvent", [
            down, {"type": "keyUp", "key": key, "code": code, "windowsVirtualKeyCode": virtual,
                   "nativeVirtualKeyCode": virtual, "modifiers": flags}])

    def click(self, x, y):
        press = {"x": x, "y": y, "button": "left", "buttons": 1, "clickCount": 1}
        self.events("Input.dispatchMouseEvent", [
            {"type": "mouseMoved", "x": x, "y": y}, dict(press, type="mousePressed"),
            dict(press, type="mouseReleased")])

    def events(self, method, events):
        self.browser.cdp_all([(method, e) for e in events])

    def screenshot(self, rect):
        clip = dict(rect, scale=1)
        return self.cdp("Page.captureScreenshot", {"format": "png", "clip": clip})["data"]

    def close(self):
        try:
            self.browser.close()
        finally:
            self.server.shutdown()


def iter_characters(text):
    i = 0
    while i < len(text):
        step = 2 if "\ud800" <= text[i] < "\udc00" and i + 1 < len(text) else 1
        yield text[i:i + step]
        i += step


PAGE = """<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>%(name)s</title></head>
<body><main id="desktop"></main>
<script>var Module = {arguments: %(arguments)s, thisProgram: %(name_json)s,
  preRun: [function () { Object.assign(Module.ENV, %(environment)s); }]};</script>
<script src="driver.js"></script>
<script src="%(script)s"></script>
</body></html>
"""


def main(argv):
    if len(argv) < 1:
        print(__doc__, file=sys.stderr)
        return 2
    program = os.path.abspath(argv[0])
    folder, script = os.path.split(program)
    name = os.path.splitext(script)[0]
    page = PAGE % {"name": name, "name_json": json.dumps(name), "script": script,
                   "arguments": json.dumps(argv[1:]),
                   "environment": json.dumps({k: v for k, v in os.environ.items()
                                              if k.startswith("GRYPHONET_")})}
    with open(os.path.join(HERE, "driver.js"), encoding="utf-8") as f:
        driver_js = f.read()
    timeout = float(os.environ.get("GRYPHONET_WEB_TIMEOUT", "120"))
    # The driver's page side comes with the runner, not from the build.
    browser = Browser(folder, scale=float(os.environ.get("GRYPHONET_WEB_SCALE", "1")),
                      pages={"/__test__.html": page, "/driver.js": driver_js})
    try:
        browser.open(os.environ.get("GRYPHONET_WEB_PAGE", "__test__.html"))
        deadline = time.monotonic() + timeout
        replies = []
        while True:
            if time.monotonic() > deadline:
                print("run_test.py: no end after %g s" % timeout, file=sys.stderr)
                return 124
            # The answers to the last requests go with the next poll, which the page
            # answers as soon as it has a request, output or its end (within 1 s).
            try:
                message = browser.evaluate(POLL % json.dumps(replies), wait=True)
            except RuntimeError:
                if replies:
                    raise
                message = None  # the page's driver is not in yet
            if message is None:
                time.sleep(0.05)
                continue
            replies = []
            for line in message["out"]:
                print(line, flush=True)
            for request in message["requests"]:
                replies.append([request["id"], answer(browser, request)])
            if message["exit"] is not None and not message["requests"]:
                return int(message["exit"])
    finally:
        browser.close()


# One poll of the page's driver queue, with the answers to the requests of the last one.
POLL = """(function (replies) {
  if (!window.GFDriver) return null;
  for (var i = 0; i < replies.length; ++i) GFDriver.reply(replies[i][0], replies[i][1]);
  return new Promise(function (done) { GFDriver.poll(done); });
})(%s)"""


def answer(browser, request):
    op = request["op"]
    if op == "type":
        browser.type(request["text"])
    elif op == "press":
        browser.press(request["key"], request["modifiers"])
    elif op == "click":
        browser.click(request["x"], request["y"])
    elif op == "grab":
        return browser.screenshot(request["rect"])
    else:
        raise ValueError("unknown request %r" % op)
    return None


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

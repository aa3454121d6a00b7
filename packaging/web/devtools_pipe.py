"""Debian's headless Chromium driven over its DevTools pipe (--remote-debugging-pipe), with
nothing but the protocol's own commands: no WebDriver session adds work of its own. Used by
the build (first_look.py), the web benchmarks (bench/web) and the runner of the web test
programs (tests/support/web/run_test.py).
"""
import json
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time

CHROMIUM = "/usr/bin/chromium"


class Chromium:
    """One headless browser, attached to its page: cdp() sends a command to the page (or,
    with session=False, to the browser) and returns its answer."""

    def __init__(self, prefix="gryphonet-chromium-", size=(1280, 1024), scale=None, extra=()):
        self.profile = tempfile.mkdtemp(prefix=prefix)
        to_browser, self._out = os.pipe()
        self._in, from_browser = os.pipe()
        arguments = ["--headless=new", "--disable-gpu", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--no-first-run",
                     "--user-data-dir=" + self.profile, "--window-size=%d,%d" % size,
                     "--remote-debugging-pipe"]
        if scale is not None:
            arguments.append("--force-device-scale-factor=%g" % scale)
        arguments += list(extra)
        if os.geteuid() == 0:
            arguments.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
        # The protocol runs over the browser's descriptors 3 (in) and 4 (out).
        self.proc = subprocess.Popen(
            ["sh", "-c", 'exec "$0" "$@" 3<&%d 4>&%d' % (to_browser, from_browser),
             CHROMIUM] + arguments + ["about:blank"],
            pass_fds=(to_browser, from_browser), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(to_browser)
        os.close(from_browser)
        self._buffer, self._id, self._session = b"", 0, None
        self.version = self.cdp("Browser.getVersion", session=False)["product"]
        page = [t for t in self.cdp("Target.getTargets", session=False)["targetInfos"]
                if t["type"] == "page"][0]
        self._session = self.cdp("Target.attachToTarget", {"targetId": page["targetId"],
                                                           "flatten": True},
                                 session=False)["sessionId"]

    def cdp(self, method, parameters=None, session=True, timeout=30):
        return self.cdp_all([(method, parameters)], session, timeout)[0]

    def cdp_all(self, commands, session=True, timeout=30):
        """Sends every (method, parameters) at once and returns their answers: the browser
        handles them in turn, without a round trip between them."""
        ids = []
        for method, parameters in commands:
            self._id += 1
            message = {"id": self._id, "method": method, "params": parameters or {}}
            if session:
                message["sessionId"] = self._session
            os.write(self._out, json.dumps(message).encode() + b"\0")
            ids.append(self._id)
        answers = {}
        deadline = time.monotonic() + timeout
        while len(answers) < len(ids):
            while b"\0" not in self._buffer:
                if not select.select([self._in], [], [], max(0, deadline - time.monotonic()))[0]:
                    raise RuntimeError(f"no answer to {commands[len(answers)][0]} in {timeout} s")
                chunk = os.read(self._in, 1 << 16)
                if not chunk:
                    raise RuntimeError("the browser ended")
                self._buffer += chunk
            raw, self._buffer = self._buffer.split(b"\0", 1)
            answer = json.loads(raw)
            if answer.get("id") in ids:  # events and other answers are not needed
                answers[answer["id"]] = answer
        for (method, _), i in zip(commands, ids):
            if "error" in answers[i]:
                raise RuntimeError(f"{method}: {answers[i]['error']}")
        return [answers[i]["result"] for i in ids]

    def evaluate(self, expression, wait=False, timeout=30):
        """The value of a script expression in the page; with wait, of the promise it gives."""
        r = self.cdp("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                          "awaitPromise": wait}, timeout=timeout)
        if "exceptionDetails" in r:
            raise RuntimeError(f"the page threw: {r['exceptionDetails']}")
        return r["result"].get("value")

    def close(self):
        try:
            self.cdp("Browser.close", session=False, timeout=5)
        except Exception:
            pass
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
        os.close(self._out)
        os.close(self._in)
        shutil.rmtree(self.profile, ignore_errors=True)

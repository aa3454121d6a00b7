"""Firefox through its own remote protocol, Marionette, as a WebDriver for the web tests.

Debian has no geckodriver; Firefox itself serves Marionette when started with --marionette
and a marionette.port preference in its profile's user.js. The protocol is JSON over TCP:
each message is "LENGTH:JSON", a command [0, id, name, parameters], its answer
[1, id, error, result]. Its commands are WebDriver's (WebDriver:Navigate,
WebDriver:PerformActions, ...), so input goes in as WebDriver actions do elsewhere: Firefox
turns them into its own trusted events.

``Firefox`` offers the part of selenium's WebDriver that the tests use (get, execute_script,
title, save_screenshot, ActionChains through execute, ...), so that a test drives every
engine the same way; what only Firefox can do it does in its own methods: a script in the
page with the system's rights (``system_script``), or in the browser itself
(``chrome_script``).
"""

import base64
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time

from selenium.webdriver.remote.command import Command

FIREFOX = "/usr/bin/firefox-esr"
# The profile: Marionette's port, the page's language, and nothing that reaches a server of
# Mozilla's (updates, telemetry, experiments, safe browsing, connectivity probes); every
# other host goes to a closed port, so nothing leaves the machine.
PREFERENCES = {
    "intl.accept_languages": "ru",
    "intl.locale.requested": "ru",
    "app.update.disabledForTesting": True,
    "app.normandy.enabled": False,
    "browser.aboutwelcome.enabled": False,
    "browser.newtabpage.enabled": False,
    "browser.safebrowsing.downloads.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "datareporting.policy.dataSubmissionEnabled": False,
    "datareporting.healthreport.uploadEnabled": False,
    "toolkit.telemetry.enabled": False,
    "extensions.update.enabled": False,
    "media.gmp-manager.updateEnabled": False,
    "messaging-system.rsexperimentloader.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "network.dns.disablePrefetch": True,
    "network.prefetch-next": False,
    "services.settings.server": "http://127.0.0.1:9/",
    "network.proxy.type": 1,
    "network.proxy.http": "127.0.0.1",
    "network.proxy.http_port": 9,
    "network.proxy.ssl": "127.0.0.1",
    "network.proxy.ssl_port": 9,
    "network.proxy.no_proxies_on": "127.0.0.1",
}
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"


class Error(Exception):
    pass


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Firefox:
    """Headless Firefox ESR with a fresh profile, driven over Marionette."""

    def __init__(self, size=(1280, 1024), scale=1.0, log_path=os.devnull, preferences=()):
        self.profile = tempfile.mkdtemp(prefix="gryphonet-firefox-")
        port = free_port()
        prefs = dict(PREFERENCES, **{"marionette.port": port,
                                     "layout.css.devPixelsPerPx": str(scale)}, **dict(preferences))
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            for name, value in prefs.items():
                f.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        with open(log_path, "ab") as log:
            self.process = subprocess.Popen(
                [FIREFOX, "--headless", "--marionette", "--remote-allow-system-access",
                 "--no-remote", "--profile", self.profile,
                 "--width", str(size[0]), "--height", str(size[1]), "about:blank"],
                stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
        self.next_id = 0
        try:
            self._connect(port)
            self.command("WebDriver:NewSession",
                         {"capabilities": {"alwaysMatch": {"acceptInsecureCerts": False}}})
        except BaseException:
            self._end()
            raise

    def _connect(self, port, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            try:
                self.socket = socket.create_connection(("127.0.0.1", port), timeout=60)
                break
            except OSError:
                if self.process.poll() is not None or time.monotonic() > deadline:
                    raise Error(f"Firefox served no Marionette on port {port}")
                time.sleep(0.1)
        self.stream = self.socket.makefile("rb")
        hello = self._receive()
        if hello.get("marionetteProtocol") != 3:
            raise Error(f"Firefox greets with {hello}")

    def _receive(self):
        length = b""
        while not length.endswith(b":"):
            byte = self.stream.read(1)
            if not byte:
                raise Error("Firefox closed the Marionette connection")
            length += byte
        return json.loads(self.stream.read(int(length[:-1])))

    def command(self, name, parameters=None):
        """Sends a command and returns its result; a WebDriver error raises Error."""
        self.next_id += 1
        data = json.dumps([0, self.next_id, name, parameters or {}]).encode()
        self.socket.sendall(b"%d:%s" % (len(data), data))
        while True:
            kind, ident, error, result = self._receive()
            if kind == 1 and ident == self.next_id:
                break
        if error:
            raise Error(f"{name}: {error.get('error')}: {error.get('message')}")
        return result

    def _value(self, name, parameters=None):
        return (self.command(name, parameters) or {}).get("value")

    # -- what the tests use of selenium's WebDriver

    def get(self, url):
        self.command("WebDriver:Navigate", {"url": url})

    def refresh(self):
        self.command("WebDriver:Refresh")

    @property
    def title(self):
        return self._value("WebDriver:GetTitle")

    def execute_script(self, script, *args, sandbox=None):
        parameters = {"script": script, "args": list(args)}
        if sandbox:
            parameters["sandbox"] = sandbox
        return self._value("WebDriver:ExecuteScript", parameters)

    def execute_async_script(self, script, *args):
        return self._value("WebDriver:ExecuteAsyncScript", {"script": script, "args": list(args)})

    def set_script_timeout(self, seconds):
        self.command("WebDriver:SetTimeouts", {"script": int(seconds * 1000)})

    def get_window_rect(self):
        return self.command("WebDriver:GetWindowRect")

    def set_window_rect(self, x=None, y=None, width=None, height=None):
        return self.command("WebDriver:SetWindowRect",
                            {"x": x, "y": y, "width": width, "height": height})

    def get_screenshot_as_png(self):
        return base64.b64decode(self._value("WebDriver:TakeScreenshot", {"full": False}))

    def save_screenshot(self, path):
        with open(path, "wb") as f:
            f.write(self.get_screenshot_as_png())
        return True

    def execute(self, command, parameters=None):
        """What selenium's ActionChains and ActionBuilder send: WebDriver actions."""
        if command == Command.W3C_ACTIONS:
            return {"value": self.command("WebDriver:PerformActions", parameters)}
        if command == Command.W3C_CLEAR_ACTIONS:
            return {"value": self.command("WebDriver:ReleaseActions")}
        raise Error(f"the Marionette client does not send {command}")

    # -- Firefox's own

    def system_script(self, script, *args):
        """Runs script in the page with the system's rights (Components, Services, the
        page's window as its global)."""
        return self.execute_script(script, *args, sandbox="system")

    def chrome_script(self, script, *args):
        """Runs script in the browser itself (its first window's chrome), as its own code."""
        self.command("Marionette:SetContext", {"value": "chrome"})
        try:
            return self.execute_script(script, *args)
        finally:
            self.command("Marionette:SetContext", {"value": "content"})

    def quit(self):
        try:
            self.command("Marionette:Quit", {"flags": ["eForceQuit"]})
        except (Error, OSError):
            pass
        finally:
            self._end()

    def _end(self):
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            pass
        for sig in (signal.SIGTERM, signal.SIGKILL):
            if self.process.poll() is not None:
                break
            try:
                os.killpg(self.process.pid, sig)
                self.process.wait(3)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                pass
        shutil.rmtree(self.profile, ignore_errors=True)

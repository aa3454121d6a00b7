"""The page in a real browser, as a player with a screen reader has it: Firefox ESR or
Chromium, not headless, on the private X display and D-Bus session of ../gryphonet_e2e.py,
its accessibility on the session's AT-SPI bus, X input through xdotool. It offers what
``gryphonet_e2e.Session`` does for the desktop program, with the page's folder in place of
the program.

The folder is served on 127.0.0.1 (gryphonet_web_e2e.Server), the page's address is on the
browser's command line, and the browser's profile and home are in the run's private
directory. Its window is given the X input focus, as a window manager would on its own; the
page then puts the focus into its first cell.
"""

import json
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # nothing written next to the sources
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, HERE)
import gryphonet_e2e as e2e  # noqa: E402
from gryphonet_e2e import Failure, expect  # noqa: E402,F401
from gryphonet_web_e2e import Server  # noqa: E402

# Firefox's profile: accessibility on for the screen reader, and nothing fetched from
# anywhere but the page's server: no first-run pages, updates, telemetry, lists or settings
# from the network, any other address through a proxy that is not there (the loopback
# address never goes through a proxy).
FIREFOX_PREFS = {
    "accessibility.force_disabled": 0,
    "browser.aboutwelcome.enabled": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "startup.homepage_welcome_url": "",
    "startup.homepage_welcome_url.additional": "",
    "datareporting.policy.firstRunURL": "",
    "datareporting.policy.dataSubmissionEnabled": False,
    "datareporting.healthreport.uploadEnabled": False,
    "toolkit.telemetry.enabled": False,
    "toolkit.telemetry.unified": False,
    "browser.shell.checkDefaultBrowser": False,
    "browser.newtabpage.enabled": False,
    "browser.newtab.preload": False,
    "app.update.auto": False,
    "app.normandy.enabled": False,
    "extensions.update.enabled": False,
    "extensions.getAddons.cache.enabled": False,
    "extensions.systemAddon.update.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.downloads.enabled": False,
    "browser.safebrowsing.update.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "network.trr.mode": 5,
    "network.dns.disablePrefetch": True,
    "network.prefetch-next": False,
    "network.http.speculative-parallel-limit": 0,
    "dom.push.connection.enabled": False,
    "browser.region.update.enabled": False,
    "browser.translations.enable": False,
    "media.gmp-manager.updateEnabled": False,
    "network.proxy.type": 1,
    "network.proxy.http": "127.0.0.1",
    "network.proxy.http_port": 9,
    "network.proxy.ssl": "127.0.0.1",
    "network.proxy.ssl_port": 9,
    "network.proxy.allow_hijacking_localhost": False,
}


def firefox(profile, url):
    os.makedirs(profile)
    with open(os.path.join(profile, "user.js"), "w") as f:
        for name, value in FIREFOX_PREFS.items():
            f.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
    return ["/usr/bin/firefox-esr", "--no-remote", "--profile", profile, url]


def chromium(profile, url):
    argv = ["/usr/bin/chromium", "--force-renderer-accessibility", "--user-data-dir=" + profile,
            "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--disable-features=Translate",
            "--password-store=basic", url]
    if os.geteuid() == 0:
        argv.insert(1, "--no-sandbox")  # Chromium's sandbox refuses to run as root
    return argv


BROWSERS = {"firefox": firefox, "chromium": chromium}


class BrowserSession(e2e.Session):
    """The page of a folder in one of BROWSERS; a subclass per browser (session_for)."""

    browser = None
    # Whether the screen reader hears of a typed Russian letter: Chromium tells assistive
    # tools of no press of a key whose symbol is not Latin, in any page (a plain <input> too),
    # so Orca echoes none.
    echoes_letters = True
    # A click into a cell ends with its name (Orca may read the row it lands in first).
    names_clicked_cell = True

    def __init__(self, folder, display):
        super().__init__(folder, display)
        self.scenario += "-" + self.browser  # the screenshots' names
        self.server = None

    @staticmethod
    def refuses(folder):
        if not os.path.isfile(os.path.join(folder, "index.html")):
            return f"no index.html in {folder}"
        return None

    # Without the library's cache the browser's answer to a collection query never arrives;
    # the queries below ask the browser each time all the same.
    atspi_cache = "DEFAULT"

    def start(self):
        self.prepare()
        # The accessibility bus's address, which the browser finds only in its environment.
        bus = subprocess.run(["dbus-send", "--session", "--print-reply=literal",
                              "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                             capture_output=True, text=True, check=True).stdout.strip()
        self.server = Server(self.program)
        home = os.path.join(os.environ["XDG_RUNTIME_DIR"], "browser-home")
        os.makedirs(home, exist_ok=True)
        argv = BROWSERS[self.browser](os.path.join(home, "profile"),
                                      self.server.origin + "/index.html")
        env = dict(os.environ, HOME=home, DISPLAY=self.display, GNOME_ACCESSIBILITY="1",
                   AT_SPI_BUS_ADDRESS=bus)
        with open(os.path.join(home, "browser.log"), "w") as log:
            self.proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                         stderr=log)
        self.window = self.wait_browser_window()
        self._run(["xdotool", "windowfocus", "--sync", str(self.window)])
        self.app()
        return self

    def stop(self):
        super().stop()
        if self.server:
            self.server.close()

    def finish(self):
        """Nothing to end but the browser, which stop() ends."""

    def wait_browser_window(self, timeout=30):
        """The browser's window once it shows the page (its title first)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise Failure(f"{self.browser} ended with code {self.proc.returncode}")
            for w in self.visible_windows():
                if self.window_name(w).startswith(e2e.PROGRAM_TITLE):
                    return w
            time.sleep(0.1)
        raise Failure(f"no {self.browser} window with the page within {timeout} s")

    def focused(self):
        """The page's element that has the focus, as an accessible object, or None: asked in
        one call (the browser's tree is large)."""
        from gi.repository import Atspi
        rule = Atspi.MatchRule.new(
            Atspi.StateSet.new([Atspi.StateType.FOCUSED]), Atspi.CollectionMatchType.ALL,
            {}, Atspi.CollectionMatchType.ANY, [], Atspi.CollectionMatchType.ANY, [],
            Atspi.CollectionMatchType.ALL, False)
        hits = Atspi.Collection.get_matches(self.app(), rule, Atspi.CollectionSortOrder.CANONICAL,
                                            0, True)
        tops = (self.atspi.ROLE_FRAME, self.atspi.ROLE_DOCUMENT_WEB, self.atspi.ROLE_DIALOG)
        hits = [h for h in hits if h.getRole() not in tops]
        return hits[-1] if hits else None

    def cells(self):
        from gi.repository import Atspi
        rule = Atspi.MatchRule.new(
            Atspi.StateSet.new([Atspi.StateType.EDITABLE]), Atspi.CollectionMatchType.ALL,
            {}, Atspi.CollectionMatchType.ANY, [Atspi.Role.ENTRY], Atspi.CollectionMatchType.ANY,
            [], Atspi.CollectionMatchType.ALL, False)
        hits = Atspi.Collection.get_matches(self.app(), rule, Atspi.CollectionSortOrder.CANONICAL,
                                            0, True)
        return {h.name: h for h in hits}


def session_for(browser):
    """The session class that plays the page in this browser."""
    return type(f"{browser.capitalize()}Session", (BrowserSession,),
                {"browser": browser, "echoes_letters": browser != "chromium"})

#!/usr/bin/python3
"""Installs the Debian package into a clean Debian 12 root, as a new user would, and takes
it out again:

1. `debootstrap --variant=minbase bookworm` from the mirror of this machine's apt sources
   (kept in WORK_DIR/base and copied afresh for every run);
2. `apt-get install ./gryphonet_<version>_<arch>.deb` there, which must resolve every
   dependency, and `apt-get purge`, after which no file of the package may be left;
3. the same once more, now starting both programs from /usr/games under Xvfb (the X server
   runs outside the root, its socket is bound into it): the crossword window, and the clue
   window that "Задания" opens, must carry their titles and the X class of the program's
   name; the crossword window must show the "Проверить" button's caption and, in the full
   edition, the result line that the check of the empty grid writes; and every window must
   have the very pixels of the same program of the build tree (the programs draw with the
   font they embed, and the root has no other). Then `apt-get purge` must leave the root
   exactly as it was before the install, file for file and byte for byte.

It downloads about 100 MB (the base root and the Qt libraries), so it is no part of the
test suite; run it as root:

    /usr/bin/python3 tests/packaging/clean_root.py BUILD_DIR SOURCE_DIR [WORK_DIR]

WORK_DIR defaults to BUILD_DIR/clean-root; the screenshots are left in WORK_DIR/screens.
"""

import glob
import hashlib
import os
import shutil
import subprocess
import sys
import time

from packaging_checks import COMMANDS, PROGRAMS, Checks, cache_value, command_file, run

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import gryphonet_e2e as e2e  # noqa: E402

DISPLAYS = range(100, 110)
SUITE = "bookworm"
WINDOW_TIMEOUT = 60  # seconds for a program's window to appear
# The "Проверить" button in client pixels of the crossword window (x, y, width, height).
CHECK_BUTTON = e2e.BUTTONS["Проверить"]
CLUES_BUTTON = e2e.BUTTONS["Задания"]
CLUE_TITLE = "Задания коссворда"  # the clue window's caption, as the program has it
# Where the full edition writes its result line (x, y, width, height): one line at 128, 480.
RESULT_LINE = (128, 480, 340, 20)
# A text cursor blinks in the focused cell: so many pixels may differ between two shots.
CURSOR_PIXELS = 40
# What apt and dpkg keep about themselves, and the mount points: not the package's files.
NOT_COMPARED = ("proc", "dev", "tmp", "run", "var/cache/apt", "var/lib/apt", "var/log",
                "var/cache/debconf", "var/lib/dpkg/status", "var/lib/dpkg/status-old",
                "var/lib/dpkg/available", "var/lib/dpkg/lock", "var/lib/dpkg/lock-frontend",
                "var/lib/dpkg/triggers", "var/lib/dpkg/updates")


def apt_mirror():
    """The Debian mirror that this machine's apt sources name first."""
    lines = []
    for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
        lines += [ln.split()[1] for ln in open(path) if ln.startswith("URIs:")]
    for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
        if os.path.exists(path):
            lines += [ln.split()[1] for ln in open(path) if ln.startswith("deb ")]
    mirrors = [url for url in lines if not url.rstrip("/").endswith("-security")]
    if not mirrors:
        sys.exit("no Debian mirror in /etc/apt/sources.list*")
    return mirrors[0]


def clean_root(work):
    """A fresh copy of a minbase root, made by debootstrap once per WORK_DIR."""
    base, root = os.path.join(work, "base"), os.path.join(work, "root")
    if not os.path.exists(os.path.join(work, "base.complete")):
        shutil.rmtree(base, ignore_errors=True)
        print(f"debootstrap --variant=minbase {SUITE} ...", flush=True)
        started = time.monotonic()
        code, output = run(["debootstrap", "--variant=minbase", SUITE, base, apt_mirror()])
        if code != 0:
            sys.exit(f"debootstrap failed:\n{output[-3000:]}")
        print(f"debootstrap took {time.monotonic() - started:.0f} s", flush=True)
        open(os.path.join(work, "base.complete"), "w").close()
    shutil.rmtree(root, ignore_errors=True)
    subprocess.run(["cp", "-a", base, root], check=True)
    return root


def in_root(root, *command):
    """Runs a command inside the root, in an environment of its own."""
    return run(["chroot", root, *command],
               env={"PATH": "/usr/sbin:/usr/bin:/sbin:/bin:/usr/games",
                    "DEBIAN_FRONTEND": "noninteractive", "LC_ALL": "C.UTF-8"})


def snapshot(root):
    """Every path of the root with a digest of its content (or its link target)."""
    found = {}
    for top, dirs, files in os.walk(root):
        rel_top = os.path.relpath(top, root)
        dirs[:] = [d for d in dirs
                   if os.path.normpath(os.path.join(rel_top, d)) not in NOT_COMPARED]
        for name in dirs + files:
            rel = os.path.normpath(os.path.join(rel_top, name))
            if rel in NOT_COMPARED:
                continue
            path = os.path.join(top, name)
            if os.path.islink(path):
                found[rel] = "-> " + os.readlink(path)
            elif os.path.isdir(path):
                found[rel] = "dir"
            elif os.path.isfile(path):
                with open(path, "rb") as f:
                    found[rel] = hashlib.sha256(f.read()).hexdigest()
            else:
                found[rel] = "special"
    return found


def install(checks, root, deb):
    """apt-get install of the package file; returns the paths the package holds."""
    code, output = in_root(root, "apt-get", "install", "-y", "--no-install-recommends",
                           "/tmp/" + os.path.basename(deb))
    if not checks.expect(code == 0,
                         f"apt-get install /tmp/{os.path.basename(deb)}:\n{output[-4000:]}"):
        return []
    print("apt-get install:", *[ln for ln in output.splitlines()
                                if "newly installed" in ln or ln.startswith("Need to get")],
          sep="\n  ", flush=True)
    code, listing = in_root(root, "dpkg", "-L", "gryphonet")
    return [p for p in listing.split() if p.startswith("/")]


def purge(checks, root, paths, existing):
    """apt-get purge; nothing the install brought may be left (existing: the paths that were
    there before it, such as /usr/games of base-files)."""
    code, output = in_root(root, "apt-get", "purge", "-y", "gryphonet")
    checks.expect(code == 0, f"apt-get purge gryphonet:\n{output[-3000:]}")
    code, status = in_root(root, "dpkg-query", "-W", "-f", "${Status}", "gryphonet")
    checks.expect(code != 0 or "not-installed" in status, f"after the purge dpkg says {status!r}")
    left = [p for p in paths if os.path.lexists(root + p) and p.lstrip("/") not in existing]
    checks.expect(not left, f"apt-get purge left {left}")


class Screen:
    """The X server outside the root, and the programs shown on it."""

    def __init__(self, display):
        self.display = display
        self.env = dict(os.environ, DISPLAY=f":{display}")

    def xdotool(self, *argv):
        return subprocess.run(["xdotool", *argv], capture_output=True, text=True, env=self.env,
                              stdin=subprocess.DEVNULL, timeout=30).stdout

    def wait_window(self, window_class, title, timeout=WINDOW_TIMEOUT):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for window in self.xdotool("search", "--onlyvisible", "--class",
                                       f"^{window_class}$").split():
                if self.xdotool("getwindowname", window).rstrip("\n") == title:
                    return int(window)
            time.sleep(0.2)
        return None

    def click(self, window, x, y):
        self.xdotool("mousemove", "--sync", "--window", str(window), str(x), str(y), "click", "1")

    def wm_class(self, window):
        from Xlib import display as xdisplay
        d = xdisplay.Display(f":{self.display}")
        try:
            return d.create_resource_object("window", window).get_wm_class()
        finally:
            d.close()

    def pixels(self, window):
        """(width, height, BGRX bytes) of the window's client area."""
        from Xlib import X, display as xdisplay
        d = xdisplay.Display(f":{self.display}")
        try:
            w = d.create_resource_object("window", window)
            g = w.get_geometry()
            return g.width, g.height, w.get_image(0, 0, g.width, g.height, X.ZPixmap,
                                                  0xFFFFFFFF).data
        finally:
            d.close()

    def screenshot(self, window, path):
        subprocess.run(["import", "-window", str(window), path], env=self.env, check=False,
                       stdin=subprocess.DEVNULL, timeout=30)


def differing_pixels(a, b):
    if a[:2] != b[:2]:
        return None
    data_a, data_b = a[2], b[2]
    return sum(1 for i in range(0, len(data_a), 4) if data_a[i:i + 3] != data_b[i:i + 3])


def centre(rectangle):
    x, y, width, height = rectangle
    return x + width // 2, y + height // 2


def dark_pixels(shot, x, y, width, height):
    w, _, data = shot
    return sum(1 for row in range(y, y + height) for col in range(x, x + width)
               if max(data[(row * w + col) * 4:(row * w + col) * 4 + 3]) < 96)


def window_shot(checks, screen, window_class, title, screens, label):
    """The pixels of the program's window of that title, once it is shown, or None."""
    window = screen.wait_window(window_class, title)
    if not checks.expect(window is not None,
                         f"{label}: no window of class {window_class} titled {title!r}"):
        return None, None
    checks.expect(screen.wm_class(window) == (window_class, window_class),
                  f"{label}: WM_CLASS {screen.wm_class(window)}")
    time.sleep(0.5)  # the first frame is drawn once the window is mapped
    screen.screenshot(window, os.path.join(screens, f"{label}.png"))
    return window, screen.pixels(window)


def shown(checks, screen, root, command, window_class, screens, label):
    """Starts the command on the screen, shows its crossword window and then its clue window;
    returns the pixels of both."""
    # A private home for each start, in the root's /tmp: seen as /tmp/home-... from inside.
    home = f"/tmp/home-{label}"
    os.makedirs(root + home + "/runtime", mode=0o700)
    if command[0] != "chroot":
        home = root + home
    env = dict(screen.env, HOME=home, XDG_RUNTIME_DIR=home + "/runtime", QT_QPA_PLATFORM="xcb",
               DBUS_SESSION_BUS_ADDRESS="disabled:", LC_ALL="C.UTF-8")
    process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, start_new_session=True,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    try:
        window, crossword = window_shot(checks, screen, window_class, e2e.PROGRAM_TITLE,
                                        screens, label)
        if crossword is None:
            return None
        checks.expect(dark_pixels(crossword, *CHECK_BUTTON) > 30,
                      f"{label}: no caption drawn on the \"Проверить\" button")
        shots = {"crossword window": crossword}
        if window_class == "Gryphonet":
            # The check of the empty grid: "Вы правильно ввели 0 слов. Ваша оценка - плохо".
            screen.click(window, *centre(CHECK_BUTTON))
            deadline = time.monotonic() + WINDOW_TIMEOUT
            while (dark_pixels(screen.pixels(window), *RESULT_LINE) < 100
                   and time.monotonic() < deadline):
                time.sleep(0.2)
            screen.screenshot(window, os.path.join(screens, f"{label}-checked.png"))
            shots["checked crossword window"] = screen.pixels(window)
            checks.expect(dark_pixels(shots["checked crossword window"], *RESULT_LINE) >= 100,
                          f"{label}: no result line drawn after \"Проверить\"")
        screen.click(window, *centre(CLUES_BUTTON))
        _, shots["clue window"] = window_shot(checks, screen, window_class, CLUE_TITLE, screens,
                                              label + "-clues")
        return shots
    finally:
        e2e.stop_process(process)
        output = process.stdout.read().decode("utf-8", "replace")
        if output.strip():
            print(f"{label} said:\n{output}", flush=True)


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(f"usage: {sys.argv[0]} BUILD_DIR SOURCE_DIR [WORK_DIR]")
    build_dir = os.path.abspath(sys.argv[1])
    work = os.path.abspath(sys.argv[3] if len(sys.argv) == 4
                           else os.path.join(build_dir, "clean-root"))
    screens = os.path.join(work, "screens")
    shutil.rmtree(screens, ignore_errors=True)
    os.makedirs(screens)
    checks = Checks("clean Debian 12 root")
    version = cache_value(build_dir, "CMAKE_PROJECT_VERSION")

    code, output = run(["cpack", "-G", "DEB", "--config",
                        os.path.join(build_dir, "CPackConfig.cmake"),
                        "-B", os.path.join(work, "deb")])
    debs = glob.glob(os.path.join(work, "deb", f"gryphonet_{version}_*.deb"))
    if not checks.expect(code == 0 and len(debs) == 1, f"cpack -G DEB made {debs}:\n{output}"):
        checks.finish()
    deb = debs[0]

    root = clean_root(work)
    shutil.copy(deb, os.path.join(root, "tmp"))
    mounts = []
    xvfb = None
    try:
        subprocess.run(["mount", "-t", "proc", "proc", os.path.join(root, "proc")], check=True)
        mounts.append(os.path.join(root, "proc"))
        code, output = in_root(root, "apt-get", "update")
        if not checks.expect(code == 0, f"apt-get update:\n{output}"):
            checks.finish()

        # First round, from nothing: the dependencies resolve, the purge takes every file.
        existing = snapshot(root)
        paths = install(checks, root, deb)
        checks.expect(all("/" + command_file(p) in paths for p in PROGRAMS),
                      f"the installed package holds {paths}")
        purge(checks, root, paths, existing)

        # Second round, dependencies in place: the programs run, the purge leaves the root
        # as it found it.
        before = snapshot(root)
        paths = install(checks, root, deb)
        xvfb, display = e2e.start_xvfb(os.path.join(screens, "xvfb.log"), DISPLAYS)
        socket_dir = os.path.join(root, "tmp/.X11-unix")
        os.makedirs(socket_dir, exist_ok=True)
        subprocess.run(["mount", "--bind", "/tmp/.X11-unix", socket_dir], check=True)
        mounts.append(socket_dir)
        screen = Screen(display)
        for program in PROGRAMS:
            command = COMMANDS[program]
            installed = shown(checks, screen, root, ["chroot", root, "/" + command_file(program)],
                              program, screens, f"{command}-installed")
            built = shown(checks, screen, root, [os.path.join(build_dir, "programs", program)],
                          program, screens, f"{program}-build")
            for name in sorted((installed or {}).keys() & (built or {}).keys()):
                a, b = installed[name], built[name]
                differ = differing_pixels(a, b) if a and b else None
                checks.expect(differ is not None and differ <= CURSOR_PIXELS,
                              f"{command}: the installed program's {name} differs from the"
                              f" build's in {differ} pixels")
                if differ is not None:
                    print(f"{command}: {a[0]}x{a[1]} {name}, {differ} pixels differ from the"
                          f" build's", flush=True)
        subprocess.run(["umount", mounts.pop()], check=True)
        purge(checks, root, paths, before)
        after = snapshot(root)
        changed = sorted(p for p in before.keys() | after.keys() if before.get(p) != after.get(p))
        checks.expect(not changed, f"after install and purge the root differs in {changed[:50]}")
        print(f"compared {len(before)} paths of the root before the install and after the purge")
    finally:
        e2e.stop_process(xvfb)
        for mount in reversed(mounts):
            subprocess.run(["umount", "-l", mount], check=False)
    checks.finish()


if __name__ == "__main__":
    main()

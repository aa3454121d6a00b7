"""The real program keeps to itself: played for a short game under strace on a private Xvfb, it
opens no network socket and writes no file.

    /usr/bin/python3 isolation.py path/to/Gryphonet [log-dir]

Starts Xvfb on the first free display in :90..:99, runs the program under
``strace -f`` with D-Bus switched off (DBUS_SESSION_BUS_ADDRESS=disabled:) and a fresh
HOME and XDG_RUNTIME_DIR, clicks into the first cell, types a word, presses "Проверить" and
"Задания", closes the crossword window with WM_DELETE_WINDOW as a window manager would and reads
the trace:

* every socket() is AF_UNIX: the X server, and whatever the platform libraries talk to on this
  machine; no AF_INET or AF_INET6 socket at all, whatever becomes of it;
* no file is opened for writing (O_WRONLY, O_RDWR, O_CREAT, O_TRUNC, O_APPEND, creat), and no
  file or folder is made, removed, renamed, linked or changed, except under /dev (the null
  device, terminals) and in anonymous memory (memfd_create, which has no path);
* every write() goes to a socket, a pipe, an eventfd or other anonymous inode, memfd or a
  device, never to a regular file.

At the end it prints what the program and the platform libraries under it touched: the files
read, the sockets and their peers, and what was written where. The trace stays in log-dir
(default: a temporary folder that is removed).

Needs Debian's /usr/bin/python3 with python3-xlib, and strace, xvfb and xdotool.
"""

import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written next to the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import gryphonet_e2e as e2e  # noqa: E402

DISPLAYS = range(90, 100)
TITLE = "Кроссворд по теме: Герб Грифоновых"
TRACED = "%network,%file,write,writev,pwrite64,pwritev,pwritev2,memfd_create"
WRITE_FLAGS = ("O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_APPEND")
# Calls of %file that change the file system whatever their flags.
CHANGING = {"mkdir", "mkdirat", "unlink", "unlinkat", "rmdir", "rename", "renameat",
            "renameat2", "link", "linkat", "symlink", "symlinkat", "truncate", "chmod",
            "fchmodat", "chown", "lchown", "fchownat", "utime", "utimes", "utimensat",
            "futimesat", "mknod", "mknodat", "creat", "setxattr", "lsetxattr",
            "removexattr", "lremovexattr"}
# Where opening for writing is expected: devices (/dev/null, /dev/tty) and POSIX shared
# memory (/dev/shm, for shm_open); nothing else.
ALLOWED_WRITE_PREFIXES = ("/dev/",)
# What a write() may go to, as strace -yy names the descriptor.
ALLOWED_WRITE_TARGETS = re.compile(r"^(UNIX|UNIX-STREAM|socket|pipe|anon_inode|/memfd:|/dev/)")

failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message, flush=True)


# ---------------------------------------------------------------- the X server

# ---------------------------------------------------------------- driving the program

class Driver:
    def __init__(self, display):
        self.env = dict(os.environ, DISPLAY=display)
        self.display = display

    def run(self, *argv):
        r = subprocess.run(["xdotool", *argv], capture_output=True, text=True, env=self.env,
                           stdin=subprocess.DEVNULL, timeout=30)
        return r.stdout

    def windows(self):
        """The program's visible top-level windows (WM_CLASS "Gryphonet")."""
        out = self.run("search", "--onlyvisible", "--class", "^Gryphonet$")
        return [int(w) for w in out.split()]

    def wait_windows(self, count, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self.windows()
            if len(found) >= count:
                return found
            time.sleep(0.2)
        return self.windows()

    def name(self, window):
        return self.run("getwindowname", str(window)).rstrip("\n")

    def click(self, window, x, y):
        self.run("mousemove", "--sync", "--window", str(window), str(x), str(y), "click", "1")
        time.sleep(0.3)

    def type(self, text):
        self.run("type", "--delay", "60", text)
        time.sleep(0.3)

    def dark_pixels(self, window, x, y, width, height):
        """How many pixels of the window's rectangle are dark, as text is."""
        from Xlib import X, display as xdisplay
        d = xdisplay.Display(self.display)
        try:
            w = d.create_resource_object("window", window)
            data = w.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF).data
        finally:
            d.close()
        return sum(1 for i in range(0, len(data) - 3, 4) if max(data[i:i + 3]) < 96)

    def close(self, window):
        """WM_DELETE_WINDOW, as a window manager sends it when the close box is clicked."""
        from Xlib import X, display as xdisplay
        from Xlib.protocol import event
        d = xdisplay.Display(self.display)
        try:
            w = d.create_resource_object("window", window)
            protocols = d.intern_atom("WM_PROTOCOLS")
            delete = d.intern_atom("WM_DELETE_WINDOW")
            if delete not in (w.get_wm_protocols() or []):
                fail(f"window {window} does not take WM_DELETE_WINDOW")
            w.send_event(event.ClientMessage(window=w, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0])),
                         event_mask=0)
            d.sync()
        finally:
            d.close()


def eventually(condition, timeout=5.0):
    """Whether the condition holds within the timeout: the traced program is slow to paint."""
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.1)
    return True


def play(program, display, private, trace):
    env = dict(os.environ)
    for name in ("SESSION_MANAGER", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XAUTHORITY"):
        env.pop(name, None)
    home = os.path.join(private, "home")
    runtime = os.path.join(private, "runtime")
    os.mkdir(home)
    os.mkdir(runtime, 0o700)
    env.update(DISPLAY=display, DBUS_SESSION_BUS_ADDRESS="disabled:", XDG_RUNTIME_DIR=runtime,
               HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"))
    proc = subprocess.Popen(
        ["strace", "-f", "-qq", "-yy", "-s", "64", "-e", f"trace={TRACED}", "-o", trace,
         program],
        env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
        start_new_session=True)
    x = Driver(display)
    try:
        windows = x.wait_windows(1, 30)
        if len(windows) != 1 or x.name(windows[0]) != TITLE:
            fail(f"expected the crossword window alone, found {[x.name(w) for w in windows]}")
            return proc
        crossword = windows[0]
        # The input must reach the program, or the trace says nothing: the first cell shows a
        # letter after typing, the result line some text after the check.
        first_cell = (208 + 12 * 16 + 3, 24 + 3, 11, 11)
        result_line = (128, 480, 340, 16)
        if x.dark_pixels(crossword, *result_line):
            fail("the result line shows something before any check")
        x.click(crossword, 208 + 12 * 16 + 8, 24 + 8)  # Edit1, the first letter of Down 1
        x.type("герольд")
        if not eventually(lambda: x.dark_pixels(crossword, *first_cell)):
            fail("the typed word did not reach the first cell")
        x.click(crossword, 136 + 50, 8 + 12)  # Проверить
        if not eventually(lambda: x.dark_pixels(crossword, *result_line)):
            fail("Проверить showed no result line")
        x.click(crossword, 256 + 50, 20)  # Задания
        shown = x.wait_windows(2, 10)
        if len(shown) != 2:
            fail(f"Задания showed no clue window: visible {[x.name(w) for w in shown]}")
        x.close(crossword)
        try:
            code = proc.wait(20)
            if code != 0:
                fail(f"the program ended with {code}")
        except subprocess.TimeoutExpired:
            fail("the program still runs 20 s after WM_DELETE_WINDOW")
    finally:
        e2e.stop_process(proc)
        output = proc.stdout.read().decode(errors="replace") if proc.stdout else ""
        if output.strip():
            print("program output:\n" + output.rstrip())
    return proc


# ---------------------------------------------------------------- reading the trace

CALL = re.compile(r"^(\d+)\s+(\w+)\((.*)$")


def calls(trace):
    """(pid, name, rest of line) for each finished call, unfinished ones joined with their
    resumption."""
    pending = {}
    with open(trace, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            m = re.match(r"^(\d+)\s+<\.\.\. (\w+) resumed>(.*)$", line)
            if m:
                pid, name, rest = m.groups()
                start = pending.pop((pid, name), "")
                yield pid, name, start + rest
                continue
            m = CALL.match(line)
            if not m:
                continue
            pid, name, rest = m.groups()
            if rest.endswith("<unfinished ...>"):
                pending[(pid, name)] = rest[: -len("<unfinished ...>")]
                continue
            yield pid, name, rest


def first_path(args):
    m = re.search(r'"((?:[^"\\]|\\.)*)"', args)
    return m.group(1) if m else None


def result(rest):
    m = re.search(r"\)\s+=\s+(-?\d+)(<[^>]*>)?", rest)
    return (int(m.group(1)), m.group(2) or "") if m else (None, "")


def fd_target(args):
    """What strace -yy shows behind the first descriptor argument: "UNIX:[...]", "/path"."""
    m = re.match(r"\s*-?\d+<(.*?)>[,)]", args)
    return m.group(1) if m else "?"


def examine(trace):
    read_files = collections.Counter()
    missing = set()
    sockets = collections.Counter()
    peers = collections.Counter()
    writes = collections.Counter()
    written_files = []
    memfds = collections.Counter()
    execs = []
    refused = []
    for pid, name, rest in calls(trace):
        ok, _ = result(rest)
        if name == "socket":
            family = rest.split(",")[0].strip()
            sockets[family] += 1
            if family in ("AF_INET", "AF_INET6") or family != "AF_UNIX":
                fail(f"socket({rest.split(')')[0]}) = {ok}")
        elif name == "connect":
            m = re.search(r'sun_path=(@?"[^"]*")', rest)
            if m:
                peers[m.group(1) + (" (refused or absent)" if ok is not None and ok < 0 else "")] += 1
            elif "AF_UNIX" not in rest:
                fail(f"connect({rest[:200]}")
        elif name in ("sendto", "sendmsg") and re.search(r"sa_family=AF_INET6?\b", rest):
            fail(f"{name}({rest[:200]}")
        elif name in ("open", "openat", "openat2", "open_by_handle_at"):
            path = first_path(rest)
            flags = re.search(r'"\s*,\s*([A-Z_|]+)', rest)
            flags = flags.group(1) if flags else ""
            if any(f in flags.split("|") for f in WRITE_FLAGS):
                if path and path.startswith(ALLOWED_WRITE_PREFIXES):
                    writes[f"open for writing {path}"] += 1
                else:
                    written_files.append(f"{name}({path}, {flags}) = {ok}")
            elif path:
                if ok is not None and ok < 0:
                    missing.add(path)
                else:
                    read_files[path] += 1
        elif name in CHANGING:
            path = first_path(rest)
            if path and path.startswith(ALLOWED_WRITE_PREFIXES):
                continue
            if ok is not None and ok < 0:  # refused: nothing changed
                refused.append(f"{name}({rest[:160]}")
            else:
                written_files.append(f"{name}({rest[:160]}")
        elif name == "memfd_create":
            memfds[first_path(rest)] += 1
        elif name == "execve":
            execs.append(first_path(rest))
        elif name in ("write", "writev", "pwrite64", "pwritev", "pwritev2"):
            target = fd_target(rest)
            if target.startswith("UNIX"):
                m = re.search(r',(@?"?[^\]"]*"?)\]$', target)
                target = "UNIX socket to " + (m.group(1) if m else target)
            elif target.startswith("/") and not ALLOWED_WRITE_TARGETS.match(target):
                written_files.append(f"{name} to {target}")
            elif not ALLOWED_WRITE_TARGETS.match(target):
                fail(f"{name} to an unexpected descriptor: {target}")
            writes[f"{name} to {re.sub(r'[0-9]+', 'N', target)}"] += 1

    for w in written_files:
        fail(f"the file system was changed: {w}")
    if len(execs) > 1:
        fail(f"the program started other programs: {execs[1:]}")

    print("\n--- what the program and its platform libraries touched ---")
    print(f"programs run: {execs}")
    print(f"sockets: {dict(sockets)}")
    print("AF_UNIX peers connected to:")
    for p, n in sorted(peers.items()):
        print(f"  {p} x{n}")
    print("writes:")
    for w, n in sorted(writes.items()):
        print(f"  {w} x{n}")
    print("calls that would change the file system and failed:")
    for r in refused:
        print(f"  {r}")
    print(f"anonymous memory files (memfd_create): {dict(memfds)}")
    print(f"files and folders opened for reading: {len(read_files)}")
    by_place = collections.Counter()
    for path in read_files:
        parts = path.split("/")
        by_place["/".join(parts[:4]) if path.startswith("/") else path] += 1
    for place, n in sorted(by_place.items()):
        print(f"  {place}  ({n})")
    print(f"paths looked for and not found: {len(missing)}")
    for place in sorted({"/".join(p.split("/")[:4]) for p in missing}):
        print(f"  {place}")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    keep = sys.argv[2] if len(sys.argv) > 2 else None
    private = tempfile.mkdtemp(prefix="gryphonet-isolation-")
    trace = os.path.join(keep or private, "isolation.strace")
    if keep:
        os.makedirs(keep, exist_ok=True)
    xvfb = None
    try:
        xvfb, n = e2e.start_xvfb(os.path.join(private, "xvfb.log"), DISPLAYS)
        print(f"Xvfb on :{n}; trace in {trace}", flush=True)
        play(program, f":{n}", private, trace)
        examine(trace)
    finally:
        e2e.stop_process(xvfb)
        shutil.rmtree(private, ignore_errors=True)
    if failures:
        print(f"\nFAILED: {len(failures)} findings")
        sys.exit(1)
    print("\nthe program opened no network socket and wrote no file")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Start-up benchmark of the Windows programs under Wine: time from exec to the first
painted frame, peak RSS and CPU time, of Gryphonet.exe and GryphonetFirst.exe against a
bare Win32 window with one static text (bare_window.exe, built in the same tree with the
same flags) and the same window with 107 native edit controls where the cells stand
(cells_window.exe), alternating in one run.

    /usr/bin/python3 bench/windows/startup.py [--runs N] [--cpus 0,1] [--screenshots DIR]
                                              [--compare NAME=PATH ...] [--no-build]

Builds the programs of the windows preset, compiles bench/windows/wine_paint_probe.c for
the host, and starts a Wine session of its own (tests/support/win32/wine-session.sh in
build/windows/bench-session: Xvfb -noreset, no window manager, Managed=N, 96 dpi; stopped
at the end) with its Wine server and desktop process already running, so no run pays for
them. Each
program then runs as /usr/lib/wine/wine64 PROGRAM.exe with the probe preloaded; the probe
writes the CLOCK_MONOTONIC time of the first image Wine's X11 driver puts into a window
the program has mapped, and the launcher reads the same clock just before posix_spawn.
After the first put the program runs on for --settle seconds and is killed; wait4 gives its
peak RSS (ru_maxrss) and the CPU time of the whole run (user and system, the program's
process alone: the Wine server's share is not in it). One warm-up run each, then --runs
measured runs each.

Wine sends a window's first frame in pieces (frame and caption as the window maps, the
client area when the program first waits for messages): the first painted frame is the
last put of the first burst of puts (no gap over 0.1 s); the first put is shown as well.

--compare NAME=PATH adds another build of a program (say, Gryphonet.exe of an earlier
tree) to the alternation, so that old and new figures come from one run.

--screenshots DIR adds one run of each program with the screen saved --settle seconds
after its first put, as DIR/<program>-drawn.png.
"""

import os
import select
import signal
import subprocess
import sys
import time

BENCH = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True
sys.path[:0] = [BENCH, os.path.join(os.path.dirname(BENCH), "tests", "e2e", "windows")]
from alternation import (ROOT, argument_parser, measure, monotonic, pin,  # noqa: E402
                         programs_to_run, take_screenshots)
import wine_e2e  # noqa: E402  the session, the registry

PROBE_SOURCE = os.path.join(ROOT, "bench", "windows", "wine_paint_probe.c")
WINE = "/usr/lib/wine/wine64"
# In the build directory.
PROGRAMS = [
    ("Gryphonet", "programs/Gryphonet.exe"),
    ("GryphonetFirst", "programs/GryphonetFirst.exe"),
    ("cells_window", "bench/windows/cells_window.exe"),
    ("bare_window", "bench/windows/bare_window.exe"),
]
TIME_RATIO_TARGET = 1.2
BURST_GAP = 0.1  # seconds between two puts of one frame, at most
COLUMNS = [("first put ms", 13, 1), ("frame ms", 9, 1), ("peak RSS MiB", 13, 2), ("CPU ms", 7, 0)]


def build():
    subprocess.run(["cmake", "--preset", "windows"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "windows", "--target", "Gryphonet",
                    "GryphonetFirst", "cells_window", "bare_window"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)


def build_probe(probe):
    os.makedirs(os.path.dirname(probe), exist_ok=True)
    subprocess.run(["cc", "-O2", "-Wall", "-Wextra", "-shared", "-fPIC", "-o", probe,
                    PROBE_SOURCE, "-ldl"], check=True)


def read_puts(fd, first_timeout, settle):
    """The CLOCK_MONOTONIC times of the program's puts into its shown windows: waits up to
    first_timeout for the first, then collects for settle seconds."""
    puts, pending, deadline = [], b"", time.monotonic() + first_timeout
    while True:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            return puts
        chunk = os.read(fd, 4096)
        if not chunk:
            return puts
        pending += chunk
        *lines, pending = pending.split(b"\n")
        for line in lines:
            what, value, _ = line.decode().split()
            if what == "put":
                if not puts:
                    deadline = time.monotonic() + settle
                puts.append(float(value))


def first_burst_end(puts):
    """The last put of the first burst: Wine sends a window's first frame in pieces, one
    right after another; the caret's blinking follows only after a pause."""
    end = puts[0]
    for t in puts[1:]:
        if t - end > BURST_GAP:
            break
        end = t
    return end


def run_once(path, env, settle, shoot=None):
    """Returns (ms from exec to the first put, ms to the end of the first burst of puts,
    peak RSS in MiB, CPU ms of the whole run). env has LD_PRELOAD with the probe."""
    read_end, write_end = os.pipe()
    os.set_inheritable(write_end, True)
    env = dict(env, PAINT_PROBE_FD=str(write_end))
    start = monotonic()
    pid = os.posix_spawn(WINE, [WINE, path], env)
    os.close(write_end)
    puts = read_puts(read_end, 60, settle)
    if not puts:
        os.kill(pid, signal.SIGKILL)
        os.wait4(pid, 0)
        sys.exit(f"{path}: no painted frame within 60 s")
    if shoot:
        shoot()
    os.kill(pid, signal.SIGKILL)
    os.close(read_end)
    _, _, usage = os.wait4(pid, 0)
    return ((puts[0] - start) * 1000, (first_burst_end(puts) - start) * 1000,
            usage.ru_maxrss / 1024, (usage.ru_utime + usage.ru_stime) * 1000)


def main():
    parser = argument_parser(__doc__)
    parser.add_argument("--build-dir", help="a windows build of the tree, built already "
                        "(default: build/windows, built by the preset)")
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build_dir or os.path.join(ROOT, "build", "windows"))
    programs = programs_to_run(parser, args,
                               [(name, os.path.join(build_dir, path)) for name, path in PROGRAMS])
    probe = os.path.join(build_dir, "bench", "windows", "wine_paint_probe.so")

    if not args.no_build and not args.build_dir:
        build()
    build_probe(probe)
    pin(args.cpus)
    session = os.path.join(build_dir, "bench-session")
    if wine_e2e.start_session(session) != 0:
        sys.exit("no Wine session")
    env = wine_e2e.session_env(session)
    wine_e2e.stop_wine(env)
    # A server that stays, and the desktop process up, before the first run.
    wine_e2e.run_quietly(["wineserver", "-p"], env)
    wine_e2e.set_registry(env, r"HKCU\Control Panel\Desktop", "LogPixels", "REG_DWORD", 96)
    env["LD_PRELOAD"] = probe
    try:
        median = measure(f"Wine session {env['DISPLAY']}", programs,
                         lambda path: run_once(path, env, args.settle), COLUMNS, args, 0.2)
        for name, _ in programs:
            if name == "bare_window":
                continue
            ratio = median[name][1] / median["bare_window"][1]
            cells = median[name][1] / median["cells_window"][1]
            excess = median[name][2] - median["bare_window"][2]
            verdict = "met" if cells <= TIME_RATIO_TARGET else "missed"
            print(f"{name}: first frame / bare_window {ratio:.2f}, / cells_window {cells:.2f} "
                  f"(target <= {TIME_RATIO_TARGET}: {verdict}); peak RSS - bare_window "
                  f"{excess:+.2f} MiB")

        if args.screenshots:
            def shoot(name, path, target):
                def save():
                    subprocess.run(["import", "-display", env["DISPLAY"], "-window", "root",
                                    target], check=True)

                run_once(path, env, args.settle, save)
                print(f"screenshot {args.settle:.2f} s after the first put of {name}: {target}")

            take_screenshots(programs, args.screenshots, "drawn", shoot)
    finally:
        env.pop("LD_PRELOAD")
        wine_e2e.run_quietly(["bash", wine_e2e.SESSION_SCRIPT, "stop", session], env)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Start-up benchmark of the Windows programs under Wine: time from exec to the first
painted frame, peak RSS and CPU time, of Gryphonet.exe and GryphonetFirst.exe against a
bare Win32 window with one static text (bare_window.exe, built in the same tree with the
same flags) and the same window with 107 native edit controls where the cells stand
(cells_window.exe), alternating in one run.

    /usr/bin/python3 bench/windows/startup.py [--runs N] [--cpus 0,1] [--screenshots DIR]
                                              [--no-build]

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

--screenshots DIR adds one run of each program with the screen saved --settle seconds
after its first put, as DIR/<program>-drawn.png.
"""

import argparse
import os
import select
import signal
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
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

sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "windows"))
sys.dont_write_bytecode = True
import wine_e2e  # noqa: E402  the session, the registry


def monotonic():
    return time.clock_gettime(time.CLOCK_MONOTONIC)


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


def tree_version():
    r = subprocess.run(["git", "-C", ROOT, "describe", "--always", "--dirty"],
                       capture_output=True, text=True)
    return r.stdout.strip() or "unknown"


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
    peak RSS in KiB, CPU ms of the whole run). env has LD_PRELOAD with the probe."""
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
    return ((puts[0] - start) * 1000, (first_burst_end(puts) - start) * 1000, usage.ru_maxrss,
            (usage.ru_utime + usage.ru_stime) * 1000)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=15, help="measured runs of each program")
    parser.add_argument("--settle", type=float, default=0.5,
                        help="seconds a program runs on after its first frame")
    parser.add_argument("--cpus", help="CPU list for the programs, e.g. 0,1")
    parser.add_argument("--screenshots", metavar="DIR")
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--build-dir", help="a windows build of the tree, built already "
                        "(default: build/windows, built by the preset)")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs must be at least 1")
    build_dir = os.path.abspath(args.build_dir or os.path.join(ROOT, "build", "windows"))
    programs = [(name, os.path.join(build_dir, path)) for name, path in PROGRAMS]
    probe = os.path.join(build_dir, "bench", "windows", "wine_paint_probe.so")

    if not args.no_build and not args.build_dir:
        build()
    build_probe(probe)
    if args.cpus:
        os.sched_setaffinity(0, {int(c) for c in args.cpus.split(",")})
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
        print(f"tree {tree_version()}; Wine session {env['DISPLAY']}, no window manager; "
              f"CPUs {sorted(os.sched_getaffinity(0))}; {args.runs} runs each, alternating, "
              f"after one warm-up each; settle {args.settle:.2f} s")
        for _, path in programs:
            run_once(path, env, args.settle)
        results = {name: [] for name, _ in programs}
        print(f"{'run':>4} {'program':<15} {'first put ms':>13} {'frame ms':>9} "
              f"{'peak RSS MiB':>13} {'CPU ms':>7}")
        for i in range(1, args.runs + 1):
            for name, path in programs:
                first, frame, rss, cpu = run_once(path, env, args.settle)
                results[name].append((first, frame, rss, cpu))
                print(f"{i:>4} {name:<15} {first:>13.1f} {frame:>9.1f} {rss / 1024:>13.2f} "
                      f"{cpu:>7.0f}", flush=True)
                time.sleep(0.2)

        def median(name, index):
            return statistics.median(r[index] for r in results[name])

        print()
        print(f"{'median':<20} {'first put ms':>13} {'frame ms':>9} {'peak RSS MiB':>13} "
              f"{'CPU ms':>7}")
        for name, _ in programs:
            print(f"{name:<20} {median(name, 0):>13.1f} {median(name, 1):>9.1f} "
                  f"{median(name, 2) / 1024:>13.2f} {median(name, 3):>7.0f}")
        for name in ("Gryphonet", "GryphonetFirst", "cells_window"):
            ratio = median(name, 1) / median("bare_window", 1)
            excess = (median(name, 2) - median("bare_window", 2)) / 1024
            verdict = "met" if ratio <= TIME_RATIO_TARGET else "missed"
            print(f"{name} / bare_window: first frame {ratio:.2f} (target <= "
                  f"{TIME_RATIO_TARGET}: {verdict}), peak RSS {excess:+.2f} MiB")

        if args.screenshots:
            os.makedirs(args.screenshots, exist_ok=True)
            for name, path in programs:
                target = os.path.join(args.screenshots, f"{name}-drawn.png")

                def shoot(target=target):
                    subprocess.run(["import", "-display", env["DISPLAY"], "-window", "root",
                                    target], check=True)

                run_once(path, env, args.settle, shoot)
                print(f"screenshot {args.settle:.2f} s after the first put of {name}: {target}")
    finally:
        env.pop("LD_PRELOAD")
        wine_e2e.run_quietly(["bash", wine_e2e.SESSION_SCRIPT, "stop", session], env)


if __name__ == "__main__":
    main()

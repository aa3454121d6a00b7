#!/usr/bin/python3
"""Start-up benchmark of the Windows programs under Wine: time from exec to the first
painted frame, and peak RSS, of Gryphonet.exe and GryphonetFirst.exe against a bare
Win32 window with one static text (bare_window.exe, built in the same tree with the
same flags), alternating in one run.

    /usr/bin/python3 bench/windows/startup.py [--runs N] [--cpus 0,1] [--screenshots DIR]
                                              [--no-build]

Builds the programs of the windows preset, compiles bench/windows/wine_paint_probe.c for
the host, and joins a Wine session of its own (tests/support/win32/wine-session.sh in
build/windows/bench-session: Xvfb -noreset, no window manager, Managed=N, 96 dpi) with
its Wine server and desktop process already running, so no run pays for them. Each
program then runs as /usr/lib/wine/wine64 PROGRAM.exe with the probe preloaded; the probe
writes the CLOCK_MONOTONIC time of the first image Wine's X11 driver puts into a window
the program has mapped, and the launcher reads the same clock just before posix_spawn.
After the frame the program runs on for --settle seconds and is killed; wait4 gives its
peak RSS (ru_maxrss). One warm-up run each, then --runs measured runs each.

--screenshots DIR adds one run of each program in which the probe stops the program right
after its first frame; the screen is saved as DIR/<program>-first-frame.png.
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
BUILD = os.path.join(ROOT, "build", "windows")
SESSION = os.path.join(BUILD, "bench-session")
PROBE_SOURCE = os.path.join(ROOT, "bench", "windows", "wine_paint_probe.c")
PROBE = os.path.join(BUILD, "bench", "windows", "wine_paint_probe.so")
WINE = "/usr/lib/wine/wine64"
PROGRAMS = [
    ("Gryphonet", os.path.join(BUILD, "programs", "Gryphonet.exe")),
    ("GryphonetFirst", os.path.join(BUILD, "programs", "GryphonetFirst.exe")),
    ("bare_window", os.path.join(BUILD, "bench", "windows", "bare_window.exe")),
]
TIME_RATIO_TARGET = 1.2

sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "windows"))
sys.dont_write_bytecode = True
import wine_e2e  # noqa: E402  the session, the registry


def monotonic():
    return time.clock_gettime(time.CLOCK_MONOTONIC)


def build():
    subprocess.run(["cmake", "--preset", "windows"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "windows", "--target", "Gryphonet",
                    "GryphonetFirst", "bare_window"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)


def build_probe():
    os.makedirs(os.path.dirname(PROBE), exist_ok=True)
    subprocess.run(["cc", "-O2", "-Wall", "-Wextra", "-shared", "-fPIC", "-o", PROBE,
                    PROBE_SOURCE, "-ldl"], check=True)


def tree_version():
    r = subprocess.run(["git", "-C", ROOT, "describe", "--always", "--dirty"],
                       capture_output=True, text=True)
    return r.stdout.strip() or "unknown"


def read_frame(fd, timeout):
    got, deadline = b"", time.monotonic() + timeout
    while not got.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            return None
        chunk = os.read(fd, 64)
        if not chunk:
            return None
        got += chunk
    what, value = got.decode().split()
    return float(value) if what == "frame" else None


def run_once(path, env, settle, stop_at_first_frame=None):
    """Returns (ms from exec to the first frame, peak RSS in KiB)."""
    read_end, write_end = os.pipe()
    os.set_inheritable(write_end, True)
    env = dict(env, LD_PRELOAD=PROBE, PAINT_PROBE_FD=str(write_end))
    if stop_at_first_frame:
        env["PAINT_PROBE_STOP"] = "1"
    start = monotonic()
    pid = os.posix_spawn(WINE, [WINE, path], env)
    os.close(write_end)
    frame = read_frame(read_end, 60)
    os.close(read_end)
    if frame is None:
        os.kill(pid, signal.SIGKILL)
        os.wait4(pid, 0)
        sys.exit(f"{path}: no frame reported within 60 s")
    if stop_at_first_frame:
        _, status = os.waitpid(pid, os.WUNTRACED)
        if not os.WIFSTOPPED(status):
            sys.exit(f"{path}: did not stop at its first frame")
        stop_at_first_frame()
        os.kill(pid, signal.SIGKILL)
        os.kill(pid, signal.SIGCONT)
    else:
        time.sleep(settle)
        os.kill(pid, signal.SIGKILL)
    _, _, usage = os.wait4(pid, 0)
    return (frame - start) * 1000, usage.ru_maxrss


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=15, help="measured runs of each program")
    parser.add_argument("--settle", type=float, default=0.5,
                        help="seconds a program runs on after its first frame")
    parser.add_argument("--cpus", help="CPU list for the programs, e.g. 0,1")
    parser.add_argument("--screenshots", metavar="DIR")
    parser.add_argument("--no-build", action="store_true")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs must be at least 1")

    if not args.no_build:
        build()
    build_probe()
    if args.cpus:
        os.sched_setaffinity(0, {int(c) for c in args.cpus.split(",")})
    env = wine_e2e.session_env(SESSION)
    wine_e2e.stop_wine(env)
    # A server that stays, and the desktop process up, before the first run.
    wine_e2e.run_quietly(["wineserver", "-p"], env)
    wine_e2e.set_registry(env, r"HKCU\Control Panel\Desktop", "LogPixels", "REG_DWORD", 96)
    try:
        print(f"tree {tree_version()}; Wine session {env['DISPLAY']}, no window manager; "
              f"CPUs {sorted(os.sched_getaffinity(0))}; {args.runs} runs each, alternating, "
              f"after one warm-up each; settle {args.settle:.2f} s")
        for _, path in PROGRAMS:
            run_once(path, env, args.settle)
        results = {name: [] for name, _ in PROGRAMS}
        print(f"{'run':>4} {'program':<15} {'first frame ms':>15} {'peak RSS MiB':>13}")
        for i in range(1, args.runs + 1):
            for name, path in PROGRAMS:
                ms, rss = run_once(path, env, args.settle)
                results[name].append((ms, rss))
                print(f"{i:>4} {name:<15} {ms:>15.1f} {rss / 1024:>13.2f}", flush=True)
                time.sleep(0.2)

        def median(name, index):
            return statistics.median(r[index] for r in results[name])

        print()
        print(f"{'median':<20} {'first frame ms':>15} {'peak RSS MiB':>13}")
        for name, _ in PROGRAMS:
            print(f"{name:<20} {median(name, 0):>15.1f} {median(name, 1) / 1024:>13.2f}")
        for name in ("Gryphonet", "GryphonetFirst"):
            ratio = median(name, 0) / median("bare_window", 0)
            excess = (median(name, 1) - median("bare_window", 1)) / 1024
            verdict = "met" if ratio <= TIME_RATIO_TARGET else "missed"
            print(f"{name} / bare_window: first frame {ratio:.2f} (target <= "
                  f"{TIME_RATIO_TARGET}: {verdict}), peak RSS {excess:+.2f} MiB")

        if args.screenshots:
            os.makedirs(args.screenshots, exist_ok=True)
            for name, path in PROGRAMS:
                target = os.path.join(args.screenshots, f"{name}-first-frame.png")

                def shoot(target=target):
                    subprocess.run(["import", "-display", env["DISPLAY"], "-window", "root",
                                    target], check=True)

                ms, _ = run_once(path, env, args.settle, stop_at_first_frame=shoot)
                print(f"screenshot of the first frame of {name} ({ms:.1f} ms): {target}")
    finally:
        wine_e2e.stop_wine(env)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Start-up benchmark: time from exec to the window's MapNotify and to the
first painted frame, and peak RSS, of Gryphonet against three yardsticks, Qt
Widgets windows that show one label, one label and 107 plain line edits, and
nothing, under a private Xvfb. The targets are against the one-label window.

    /usr/bin/python3 bench/startup.py [--runs N] [--cpus 0,1] [--screenshots DIR]
                                      [--compare NAME=PATH ...]

Builds the release preset, starts Xvfb on a free display in :70-:79 (no window
manager), then runs the programs in turn, alternating, N times each after one
warm-up run each. Each program runs with bench/paint_probe.so preloaded, which
writes to a pipe the CLOCK_MONOTONIC times at which the program reads the
MapNotify of its window and puts its first image into it; the launcher reads
the clock just before posix_spawn. After the frame the program runs on for
--settle seconds, then gets SIGTERM, and wait4 gives its peak RSS (ru_maxrss)
and the CPU time it used (user and system), which other load on the machine
disturbs less than the times to map and frame.

--compare NAME=PATH adds another build of a program (say, Gryphonet of an
earlier tree) to the alternation, so that old and new figures come from one
run.

--screenshots DIR adds one run of each program in which the probe stops the
program (SIGSTOP) right after it has sent its first frame; the screen is then
saved as DIR/<program>-first-frame.png, showing exactly that frame.
"""

import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
from alternation import (ROOT, argument_parser, measure, monotonic, pin,  # noqa: E402
                         programs_to_run, take_screenshots)

BUILD = os.path.join(ROOT, "build", "release")
PROBE = os.path.join(BUILD, "bench", "paint_probe.so")
PROGRAMS = [
    ("Gryphonet", os.path.join(BUILD, "programs", "Gryphonet")),
    ("cells_window", os.path.join(BUILD, "bench", "cells_window")),
    ("label_window", os.path.join(BUILD, "bench", "label_window")),
    ("bare_window", os.path.join(BUILD, "bench", "bare_window")),
]
YARDSTICKS = ("cells_window", "label_window", "bare_window")
# Against the window that draws one label.
TIME_RATIO_TARGET = 1.1
RSS_EXCESS_TARGET_MIB = 1.5
COLUMNS = [("map ms", 8, 1), ("first frame ms", 15, 1), ("peak RSS MiB", 13, 2), ("CPU ms", 7, 1)]


def build():
    subprocess.run(["cmake", "--workflow", "--preset", "release"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "release", "--target", "Gryphonet",
                    "cells_window", "label_window", "bare_window", "paint_probe"], cwd=ROOT,
                   check=True,
                   stdout=subprocess.DEVNULL)


def free_display():
    for n in range(70, 80):
        if not os.path.exists(f"/tmp/.X{n}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{n}"):
            return n
    sys.exit("no free X display in :70-:79")


class Xvfb:
    def __init__(self, display):
        self.display = display
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            ["Xvfb", f":{display}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            stdout=self.log, stderr=self.log)
        socket = f"/tmp/.X11-unix/X{display}"
        deadline = monotonic() + 10
        while not os.path.exists(socket):
            if self.process.poll() is not None or monotonic() > deadline:
                self.log.seek(0)
                sys.exit("Xvfb did not start:\n" + self.log.read().decode(errors="replace"))
            time.sleep(0.05)
        time.sleep(0.2)

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def environment(display, runtime_dir):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "PAINT_PROBE_"))}
    env.update({
        "DISPLAY": f":{display}",
        "QT_QPA_PLATFORM": "xcb",
        "DBUS_SESSION_BUS_ADDRESS": "disabled:",
        "XDG_RUNTIME_DIR": runtime_dir,
        "LD_PRELOAD": PROBE,
    })
    return env


def read_reports(fd, timeout):
    """The probe's lines ("map <t>", "frame <t>") until it closes the pipe, it
    has sent both, or `timeout` seconds pass: a dict of what it sent."""
    deadline = monotonic() + timeout
    data = b""
    while data.count(b"\n") < 2:
        ready, _, _ = select.select([fd], [], [], max(0, deadline - monotonic()))
        if not ready:
            break
        chunk = os.read(fd, 256)
        if not chunk:
            break
        data += chunk
    reports = {}
    for line in data.decode().splitlines():
        what, _, when = line.partition(" ")
        reports[what] = float(when)
    return reports


def run_once(path, env, settle, stop_at_first_frame=None):
    """Returns (ms from exec to MapNotify, ms from exec to first frame, peak
    RSS in MiB, CPU ms)."""
    read_end, write_end = os.pipe()
    os.set_inheritable(write_end, True)
    env = dict(env, PAINT_PROBE_FD=str(write_end))
    if stop_at_first_frame:
        env["PAINT_PROBE_STOP"] = "1"
    start = monotonic()
    pid = os.posix_spawn(path, [path], env)
    os.close(write_end)
    # Stopped at its first frame, the program may not have read its MapNotify.
    reports = read_reports(read_end, 30 if not stop_at_first_frame else 5)
    os.close(read_end)
    if "frame" not in reports or ("map" not in reports and not stop_at_first_frame):
        os.kill(pid, signal.SIGKILL)
        os.wait4(pid, 0)
        sys.exit(f"{path}: no map and frame reported within 30 s (got {sorted(reports)})")
    paint_ms = (reports["frame"] - start) * 1000
    map_ms = (reports["map"] - start) * 1000 if "map" in reports else float("nan")
    if stop_at_first_frame:
        _, status = os.waitpid(pid, os.WUNTRACED)
        if not os.WIFSTOPPED(status):
            sys.exit(f"{path}: did not stop at its first frame")
        stop_at_first_frame(pid)
        os.kill(pid, signal.SIGTERM)
        os.kill(pid, signal.SIGCONT)
    else:
        time.sleep(settle)
        os.kill(pid, signal.SIGTERM)
    _, _, usage = os.wait4(pid, 0)
    return map_ms, paint_ms, usage.ru_maxrss / 1024, (usage.ru_utime + usage.ru_stime) * 1000


def main():
    parser = argument_parser(__doc__)
    args = parser.parse_args()
    programs = programs_to_run(parser, args, PROGRAMS)
    if not args.no_build:
        build()
    pin(args.cpus)

    display = free_display()
    xvfb = Xvfb(display)
    runtime_dir = tempfile.mkdtemp(prefix="gryphonet-bench-")
    os.chmod(runtime_dir, 0o700)
    env = environment(display, runtime_dir)
    try:
        median = measure(f"Xvfb :{display}", programs,
                         lambda path: run_once(path, env, args.settle), COLUMNS, args, 0.1)
        for name, _ in programs:
            if name in YARDSTICKS:
                continue
            for index, what in ((1, "first frame"), (0, "map")):
                ratio = median[name][index] / median["label_window"][index]
                verdict = "met" if ratio <= TIME_RATIO_TARGET else "missed"
                print(f"{what:>11} {name} / label_window: {ratio:.2f} "
                      f"(target <= {TIME_RATIO_TARGET}: {verdict}); "
                      f"/ cells_window: {median[name][index] / median['cells_window'][index]:.2f}; "
                      f"/ bare_window: {median[name][index] / median['bare_window'][index]:.2f}")
            excess = median[name][2] - median["label_window"][2]
            verdict = "met" if excess <= RSS_EXCESS_TARGET_MIB else "missed"
            print(f"   peak RSS {name} - label_window: {excess:+.2f} MiB "
                  f"(target <= +{RSS_EXCESS_TARGET_MIB} MiB: {verdict}); "
                  f"- cells_window: {median[name][2] - median['cells_window'][2]:+.2f} MiB; "
                  f"- bare_window: {median[name][2] - median['bare_window'][2]:+.2f} MiB")

        if args.screenshots:
            importer = "/usr/bin/import" if os.path.exists("/usr/bin/import") else "import"

            def shoot(name, path, target):
                def save(_pid):
                    subprocess.run([importer, "-display", f":{display}", "-window", "root", target],
                                   check=True)

                _, paint_ms, _, _ = run_once(path, env, args.settle, stop_at_first_frame=save)
                print(f"screenshot of the first frame of {name} ({paint_ms:.1f} ms): {target}")

            take_screenshots(programs, args.screenshots, "first-frame", shoot)
    finally:
        xvfb.stop()
        shutil.rmtree(runtime_dir, ignore_errors=True)


if __name__ == "__main__":
    main()

"""What the start-up benchmarks share (bench/startup.py under Xvfb, bench/windows/startup.py
under Wine): their options, the programs run in turn, alternating, after one warm-up run
each, so that a change of the machine's load falls on all of them alike, and the table of
runs and medians they print.

A program's figures are one tuple per run, in the order of the benchmark's columns; a
column is (title, width, decimals).
"""

import argparse
import os
import statistics
import subprocess
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def monotonic():
    return time.clock_gettime(time.CLOCK_MONOTONIC)


def tree_version():
    result = subprocess.run(["git", "-C", ROOT, "describe", "--always", "--dirty"],
                            capture_output=True, text=True)
    return result.stdout.strip() or "unknown"


def argument_parser(doc):
    parser = argparse.ArgumentParser(description=doc,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=15, help="measured runs of each program")
    parser.add_argument("--settle", type=float, default=0.5,
                        help="seconds a program runs on after its first frame")
    parser.add_argument("--cpus", help="CPU list for the benchmark and what it starts, e.g. 0,1")
    parser.add_argument("--screenshots", metavar="DIR",
                        help="save a screenshot of each program's first frame here")
    parser.add_argument("--compare", action="append", default=[], metavar="NAME=PATH",
                        help="another build of a program (say, of an earlier tree) to "
                        "alternate with the others")
    parser.add_argument("--no-build", action="store_true")
    return parser


def programs_to_run(parser, args, programs):
    """The benchmark's own programs with the --compare ones second, after the program they
    are compared with; checks --runs."""
    if args.runs < 1:
        parser.error("--runs must be at least 1")
    programs = list(programs)
    for extra in args.compare:
        name, _, path = extra.partition("=")
        if not name or not os.path.isfile(path):
            parser.error(f"--compare {extra}: NAME=PATH of a program")
        programs.insert(1, (name, os.path.abspath(path)))
    return programs


def pin(cpus):
    """Pins this process, and so every program it starts, to the CPU list "0,1"."""
    if cpus:
        os.sched_setaffinity(0, {int(c) for c in cpus.split(",")})


def describe_run(where, args):
    print(f"tree {tree_version()}; {where}, no window manager; "
          f"CPUs {sorted(os.sched_getaffinity(0))}; {args.runs} runs each, alternating, "
          f"after one warm-up each; settle {args.settle:.2f} s; "
          f"load average {' '.join(f'{x:.1f}' for x in os.getloadavg())}")


def measure(where, programs, run_once, columns, args, pause):
    """Says what runs where, runs the programs in turn (alternate) and prints the medians;
    returns them."""
    describe_run(where, args)
    median = medians(alternate(programs, run_once, columns, args.runs, pause))
    print_medians(median, columns)
    return median


def _row(label, width, figures, columns):
    cells = " ".join(f"{value:>{w}.{decimals}f}"
                     for value, (_, w, decimals) in zip(figures, columns))
    return f"{label:<{width}} {cells}"


def _header(label, width, columns):
    return f"{label:<{width}} " + " ".join(f"{title:>{w}}" for title, w, _ in columns)


def alternate(programs, run_once, columns, runs, pause):
    """Runs each (name, path) once to warm up, then `runs` times each in turn, printing each
    run's figures; returns {name: [figures, ...]}."""
    for _, path in programs:
        run_once(path)
    results = {name: [] for name, _ in programs}
    width = max(len(name) for name, _ in programs) + 5
    print(_header("run program", width, columns))
    for i in range(1, runs + 1):
        for name, path in programs:
            figures = run_once(path)
            results[name].append(figures)
            print(_row(f"{i:>4} {name}", width, figures, columns), flush=True)
            time.sleep(pause)
    return results


def medians(results):
    """{name: (median of each column)}."""
    return {name: tuple(statistics.median(column) for column in zip(*runs))
            for name, runs in results.items()}


def print_medians(median_figures, columns):
    width = max(len(name) for name in median_figures) + 5
    print()
    print(_header("median", width, columns))
    for name, figures in median_figures.items():
        print(_row(name, width, figures, columns))
    print(f"load average at the end: {' '.join(f'{x:.1f}' for x in os.getloadavg())}")
    print()


def take_screenshots(programs, directory, suffix, shoot):
    """shoot(name, path, target) runs the program once and saves the screen as
    DIRECTORY/<name>-<suffix>.png."""
    os.makedirs(directory, exist_ok=True)
    for name, path in programs:
        shoot(name, path, os.path.join(directory, f"{name}-{suffix}.png"))

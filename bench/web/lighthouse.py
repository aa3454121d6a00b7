#!/usr/bin/python3
"""Lighthouse 12 on the built page, on its desktop and mobile presets, against a page with
one line of text served the same way, alternating, in one run of this script.

  /usr/bin/python3 bench/web/lighthouse.py                 # build/web, 3 runs of each
  /usr/bin/python3 bench/web/lighthouse.py --runs 5 --folder build/web --keep /tmp/reports
  /usr/bin/python3 bench/web/lighthouse.py --presets mobile   # the phone alone

Lighthouse (the version bench/web/lighthouse/package-lock.json names) is installed by
`npm ci` into build/web/lighthouse the first time; it drives Debian's Chromium, headless.
The pages are served on 127.0.0.1 as a static host serves them: text files (the page, its
scripts, style, manifest and the WebAssembly) gzip-compressed when the browser asks, with
Cache-Control: no-cache. Lighthouse resets the origin's storage before each run, so every
run is a first visit (no offline copy yet). Printed: the four category scores of each
preset (medians), every audit of the page that fails, and the mobile preset's first and
largest contentful paint against the one-line page's (medians, and the ratio of the
medians), with their goals of 1.1 x and 1.3 x.
"""

import argparse
import functools
import gzip
import http.server
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)
from page_bench import ONE_LINE  # noqa: E402  (the same yardstick as the start-up figures)

PRESETS = ["desktop", "mobile"]
CATEGORIES = ["performance", "accessibility", "best-practices", "seo"]
GOALS = {"first-contentful-paint": 1.1, "largest-contentful-paint": 1.3}
COMPRESSED = (".html", ".js", ".css", ".wasm", ".webmanifest", ".json")


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript",
                             ".webmanifest": "application/manifest+json",
                             ".woff2": "font/woff2", ".webp": "image/webp"})

    def do_GET(self):
        path = self.path.split("?")[0]
        if path == "/one-line/":
            return self.reply(ONE_LINE.encode("utf-8"), "text/html; charset=utf-8")
        local = self.translate_path(path + ("index.html" if path.endswith("/") else ""))
        if not path.endswith(COMPRESSED + ("/",)) or not os.path.isfile(local) \
                or "gzip" not in self.headers.get("Accept-Encoding", ""):
            return super().do_GET()
        with open(local, "rb") as f:
            body = f.read()
        self.reply(body, self.guess_type(local), compress=True)

    def reply(self, body, kind, compress=False):
        if compress:
            body = gzip.compress(body, 6)
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        if compress:
            self.send_header("Content-Encoding", "gzip")
        self.end_headers()
        self.wfile.write(body)

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, *args):
        pass


def lighthouse_cli():
    """The Lighthouse command line, installed into the build tree as the lock file says."""
    prefix = os.path.join(ROOT, "build", "web", "lighthouse")
    cli = os.path.join(prefix, "node_modules", "lighthouse", "cli", "index.js")
    if not os.path.isfile(cli):
        os.makedirs(prefix, exist_ok=True)
        for name in ("package.json", "package-lock.json"):
            shutil.copy(os.path.join(HERE, "lighthouse", name), prefix)
        subprocess.run(["npm", "ci", "--prefix", prefix, "--no-audit", "--no-fund",
                        "--ignore-scripts"], check=True, stdout=subprocess.DEVNULL)
    return cli


def audit(cli, url, preset, keep, tag):
    with tempfile.TemporaryDirectory(prefix="gryphonet-lighthouse-") as scratch:
        out = os.path.join(scratch, "report.json")
        command = ["node", cli, url, "--output=json", "--output-path=" + out, "--quiet",
                   "--only-categories=" + ",".join(CATEGORIES),
                   "--chrome-flags=--headless=new --disable-gpu"
                   + (" --no-sandbox" if os.geteuid() == 0 else "")]
        if preset == "desktop":
            command.append("--preset=desktop")
        env = dict(os.environ, CHROME_PATH="/usr/bin/chromium")
        subprocess.run(command, check=True, env=env, cwd=scratch)
        with open(out, encoding="utf-8") as f:
            report = json.load(f)
        if keep:
            os.makedirs(keep, exist_ok=True)
            shutil.copy(out, os.path.join(keep, f"{tag}-{preset}.json"))
    audits = report["audits"]
    failing = sorted({ref["id"] for category in CATEGORIES
                      for ref in report["categories"][category]["auditRefs"]
                      if audits[ref["id"]].get("score") is not None
                      and audits[ref["id"]]["scoreDisplayMode"] in ("binary", "numeric")
                      and audits[ref["id"]]["score"] < 1 and ref.get("weight", 0) > 0})
    return {"scores": {c: report["categories"][c]["score"] for c in CATEGORIES},
            "metrics": {m: audits[m]["numericValue"] for m in GOALS},
            "failing": failing, "version": report["lighthouseVersion"],
            "browser": report["environment"]["hostUserAgent"]}


def median(values):
    return statistics.median(values)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--folder", default=os.path.join(ROOT, "build", "web"),
                        help="the folder that holds Gryphonet/index.html (build/web)")
    parser.add_argument("--runs", type=int, default=3, help="runs of each page and preset")
    parser.add_argument("--keep", help="a folder to keep every report in")
    parser.add_argument("--presets", default=",".join(PRESETS),
                        help="the presets to run, of " + ", ".join(PRESETS))
    args = parser.parse_args()
    presets = [p for p in PRESETS if p in args.presets.split(",")]
    folder = os.path.abspath(args.folder)
    if not os.path.isfile(os.path.join(folder, "Gryphonet", "index.html")):
        sys.exit(f"no Gryphonet/index.html in {folder}: build the web preset first")
    cli = lighthouse_cli()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                             functools.partial(Handler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    origin = "http://127.0.0.1:%d" % server.server_port
    pages = {"Gryphonet": origin + "/Gryphonet/", "one line": origin + "/one-line/"}
    results = {(page, preset): [] for page in pages for preset in presets}
    try:
        for run in range(args.runs):
            for preset in presets:
                for page, url in pages.items():
                    result = audit(cli, url, preset, args.keep, f"{run}-{page.replace(' ', '-')}")
                    results[page, preset].append(result)
                    print(f"run {run + 1} {preset:7s} {page:9s} "
                          + " ".join(f"{c} {result['scores'][c] * 100:.0f}" for c in CATEGORIES)
                          + " " + " ".join(f"{m.split('-')[0]} {v:.0f} ms"
                                           for m, v in result["metrics"].items()), flush=True)
    finally:
        server.shutdown()
    first = results["Gryphonet", presets[0]][0]
    print(f"\nLighthouse {first['version']}, {first['browser']}, {os.cpu_count()} CPUs, "
          f"load average {os.getloadavg()[0]:.2f}; medians of {args.runs} runs")
    for preset in presets:
        runs = results["Gryphonet", preset]
        print(f"{preset}: " + ", ".join(
            f"{c} {median([r['scores'][c] for r in runs]) * 100:.0f}" for c in CATEGORIES))
        failing = sorted({a for r in runs for a in r["failing"]})
        print(f"  failing audits: {', '.join(failing) or 'none'}")
    for metric, goal in GOALS.items() if "mobile" in presets else ():
        ours = median([r["metrics"][metric] for r in results["Gryphonet", "mobile"]])
        line = median([r["metrics"][metric] for r in results["one line", "mobile"]])
        print(f"mobile {metric.replace('-', ' ')}: Gryphonet {ours:.0f} ms, one-line page "
              f"{line:.0f} ms: {ours / line:.2f} x, goal <= {goal} x: "
              f"{'met' if ours / line <= goal else 'missed'}")


if __name__ == "__main__":
    main()

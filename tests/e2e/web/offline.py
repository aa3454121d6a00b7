#!/usr/bin/python3
"""The page kept for offline play: installable (its web app manifest and icons as the
browser reads them), its own files and nothing else kept under the build's cache and nothing
stored, started again with the network off and the browser's HTTP cache disabled, and with
the server stopped; then a new build served on the same address, taken on the next visit,
and run on the visit after that, with the older build's cache gone.

Usage: offline.py PAGE-FOLDER (build/web/Gryphonet)
"""

import functools
import http.server
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading

sys.dont_write_bytecode = True  # nothing written next to the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gryphonet_web_e2e as e2e  # noqa: E402
from gryphonet_web_e2e import expect  # noqa: E402

SHELL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                     "packaging", "web")
# The icons the manifest must name: file, size, purpose.
ICONS = [("icon-192.png", 192, "any"), ("icon-512.png", 512, "any"),
         ("icon-maskable.png", 512, "maskable")]

STORED = """
  var done = arguments[arguments.length - 1];
  var out = {local: localStorage.length, session: sessionStorage.length, cookie: document.cookie,
             controlled: !!navigator.serviceWorker.controller};
  Promise.all([caches.keys(), indexedDB.databases ? indexedDB.databases() : []]).then(function (r) {
    out.caches = r[0];
    out.databases = r[1].map(function (d) { return d.name; });
    return Promise.all(r[0].map(function (name) {
      return caches.open(name).then(function (c) { return c.keys(); }).then(function (keys) {
        return keys.map(function (k) { return k.url; });
      });
    }));
  }).then(function (contents) { out.contents = contents; done(out); },
          function (e) { done({error: String(e)}); });
"""

# A file the offline copy does not hold, asked of the (still running) server.
REACH = """
  var done = arguments[arguments.length - 1];
  fetch(arguments[0] + '/not-kept-' + Date.now(), {cache: 'no-store'}).then(
    function (r) { done('answered ' + r.status); }, function () { done('unreachable'); });
"""


def offline_files(folder):
    """The build's cache name's program and the files its worker keeps, as sw.js lists them."""
    with open(os.path.join(folder, "sw.js"), encoding="utf-8") as f:
        text = f.read()
    files = json.loads(re.search(r"^var FILES = (.*);$", text, re.M).group(1))
    version = json.loads(re.search(r"^var CACHE = PROGRAM \+ '-' \+ (.*);$", text, re.M).group(1))
    return files, version


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    expect(head[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG")
    return struct.unpack(">II", head[16:24])


def stored(p):
    out = p.driver.execute_async_script(STORED)
    expect("error" not in out, f"the page's storage could not be read: {out}")
    return out


def wait_controlled(p):
    p.wait_for(lambda: stored(p)["controlled"], "the offline copy in charge of the page",
               timeout=15, explain=lambda: f"the page's storage: {stored(p)}")


def check_kept(p, folder, files, version):
    """One cache, this build's, with exactly the page's own files; nothing else stored."""
    expect(sorted(files) == sorted(f for f in os.listdir(folder)
                                   if f not in ("sw.js", "Gryphonet.wasm.js")),
           f"the offline copy keeps {sorted(files)}, the folder holds {sorted(os.listdir(folder))}")
    want_cache = "Gryphonet-" + version
    p.wait_for(lambda: stored(p)["caches"] == [want_cache], f"the cache {want_cache} alone",
               timeout=15, explain=lambda: f"the caches are {stored(p)['caches']}")
    out = stored(p)
    origin = p.server.origin + "/"
    expect(sorted(out["contents"][0]) == sorted(origin + f for f in files),
           f"the cache holds {sorted(out['contents'][0])}")
    expect((out["local"], out["session"], out["cookie"], out["databases"]) == (0, 0, "", []),
           f"the page stored something besides its files: {out}")


def check_installable(p, folder):
    manifest = p.driver.execute_cdp_cmd("Page.getAppManifest", {})
    expect(not manifest.get("errors"), f"the manifest has errors: {manifest.get('errors')}")
    data = json.loads(manifest["data"])
    expect(data["lang"] == "ru" and data["display"] == "standalone"
           and data["name"] == e2e.PROGRAM_TITLE and data["short_name"] == "Кроссворд"
           and data["theme_color"] == "#0a246a" and data["background_color"] == "#008080",
           f"the manifest says {data}")
    icons = [(i["src"], int(i["sizes"].split("x")[0]), i.get("purpose", "any"))
             for i in data["icons"]]
    expect(icons == ICONS, f"the manifest's icons are {icons}")
    for name, size, _ in ICONS:
        expect(png_size(os.path.join(folder, name)) == (size, size), f"{name} is not {size} px")
    errors = p.driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})
    expect(errors["installabilityErrors"] == [],
           f"the browser would not install the page: {errors['installabilityErrors']}")


def plays(p, what):
    """The page came up (Page.open waits for the panel) and a word typed lands."""
    p.wait_focus(e2e.FIRST_CELL)
    p.type_text("герольд")
    down_1 = e2e.word_squares("down", 1)
    p.wait_for(lambda: [p.grid()[sq] for sq in down_1] == list("ГЕРОЛЬД"),
               f"Down 1 typed {what}", explain=lambda: f"it reads {[p.grid()[sq] for sq in down_1]}")


def serve(folder, port):
    handler = functools.partial(e2e.Server.Handler, directory=folder)
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return httpd


def new_build(folder, into):
    """The page folder with its index.html changed and its offline copy made again, as a new
    build makes it."""
    shutil.copytree(folder, into)
    index = os.path.join(into, "index.html")
    with open(index, encoding="utf-8") as f:
        text = f.read()
    with open(index, "w", encoding="utf-8") as f:
        f.write(text.replace("<head>", '<head>\n<meta name="build" content="second">', 1))
    files, _ = offline_files(folder)
    subprocess.run(["/usr/bin/python3", os.path.join(SHELL, "offline.py"),
                    os.path.join(SHELL, "sw.js.in"), into, "Gryphonet", *files], check=True)
    return offline_files(into)


def main(p):
    folder = p.folder
    files, version = offline_files(folder)
    wait_controlled(p)
    if not p.lacks("installability"):
        check_installable(p, folder)
    check_kept(p, folder, files, version)

    # Started again with the server gone.
    port = int(p.server.origin.rsplit(":", 1)[1])
    p.server.close()
    p.open()
    plays(p, "with the server stopped")
    check_kept(p, folder, files, version)

    # A new build on the same address: the next visit takes it, the one after runs it.
    scratch = tempfile.mkdtemp(prefix="gryphonet-new-build-")
    httpd = None
    try:
        second = os.path.join(scratch, "Gryphonet")
        new_files, new_version = new_build(folder, second)
        expect(new_version != version, "the changed build has the same version")
        httpd = serve(second, port)
        p.open()
        check_kept(p, second, new_files, new_version)
        p.open()
        plays(p, "in the new build")
        expect(build(p) == "second", f"the visit after the new build was taken runs {build(p)!r}")

        # Started again with the network off and no HTTP cache (last: the browser keeps the
        # network off for the offline copy's worker from then on).
        if not p.lacks("network off"):
            p.network_off()
            p.open()
            reached = p.driver.execute_async_script(REACH, p.server.origin)
            expect(reached == "unreachable", f"with the network off the server answers: {reached}")
            plays(p, "with the network off")
            expect(build(p) == "second", f"with the network off the page runs {build(p)!r}")
            p.screenshot("network-off")
    finally:
        if httpd is not None:
            httpd.shutdown()
            httpd.server_close()
        shutil.rmtree(scratch, ignore_errors=True)


def build(p):
    return p.js("var m = document.querySelector('meta[name=build]'); return m && m.content;")


if __name__ == "__main__":
    e2e.run(main)

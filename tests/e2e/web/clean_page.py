#!/usr/bin/python3
"""The page served and opened from the disk (file://): it plays with nothing in the console;
its head has a description in Russian and a content security policy that lets in only the
page's own files, every script is a file of the page loaded without holding up the first
paint, and the policy refuses what is not the page's own.

Usage: clean_page.py PAGE-FOLDER (build/web/Gryphonet)
"""

import os
import sys

sys.dont_write_bytecode = True  # nothing written next to the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gryphonet_web_e2e as e2e  # noqa: E402
from gryphonet_web_e2e import expect  # noqa: E402

HEAD = """
  var csp = document.querySelector('meta[http-equiv="Content-Security-Policy"]');
  var description = document.querySelector('meta[name=description]');
  return {csp: csp ? csp.content : null, description: description ? description.content : null,
          scripts: Array.prototype.map.call(document.scripts, function (s) {
            return {src: s.getAttribute('src'), defer: s.defer, async: s.async,
                    inline: !s.src && s.textContent.trim() !== ''};
          }),
          styles: Array.prototype.map.call(document.querySelectorAll('style, [style]'),
            function (el) { return el.outerHTML.slice(0, 80); })};
"""
# What the policy must refuse: a script written into the page, and a picture from elsewhere.
REFUSED = """
  var done = arguments[arguments.length - 1], seen = [];
  document.addEventListener('securitypolicyviolation', function (e) {
    seen.push(e.violatedDirective);
  });
  var script = document.createElement('script');
  script.textContent = 'window.__inline = true;';
  document.head.appendChild(script);
  var img = new Image();
  img.onload = img.onerror = function () {
    setTimeout(function () { done({inline: !!window.__inline, seen: seen}); }, 0);
  };
  img.src = 'http://127.0.0.2:9/elsewhere.png';
"""
WAYS = ["served", "from the disk"]


def check_head(p):
    head = p.js(HEAD)
    csp = head["csp"] or ""
    directives = {parts[0]: " ".join(parts[1:])
                  for parts in (d.split() for d in csp.split(";")) if parts}
    expect(directives.get("default-src") == "'none'"
           and directives.get("script-src") == "'self' 'wasm-unsafe-eval'"
           and "unsafe-inline" not in csp,
           f"the content security policy is {csp!r}")
    description = head["description"] or ""
    expect(len(description) > 50 and sum("а" <= c.lower() <= "я" for c in description) > 30,
           f"the description is {description!r}")
    bad = [s for s in head["scripts"] if s["inline"] or not s["src"] or not (s["defer"] or s["async"])]
    expect(not bad and len(head["scripts"]) >= 2, f"scripts that block or are inline: {head['scripts']}")
    return head


def main(p):
    for way in WAYS:
        if way == "from the disk":
            p.driver.get("file://" + os.path.join(p.folder, "index.html"))
            p._ready()
        expect(p.js("return location.protocol") == ("file:" if way != "served" else "http:"),
               f"{way}: the page is at {p.js('return location.href')}")
        p.wait_focus(e2e.FIRST_CELL)
        p.type_text("герольд")
        down_1 = e2e.word_squares("down", 1)
        p.wait_for(lambda: [p.grid()[sq] for sq in down_1] == list("ГЕРОЛЬД"),
                   f"Down 1 typed {way}",
                   explain=lambda: f"it reads {[p.grid()[sq] for sq in down_1]}")
        check_head(p)
        reads_console = not p.lacks("console")
        if reads_console:
            console = p.console()
            expect(console == [], f"{way}: the console shows {console}")
        p.screenshot(way.replace(" ", "-"))
        refused = p.driver.execute_async_script(REFUSED)
        expect(not refused["inline"] and "script-src-elem" in refused["seen"]
               and "img-src" in refused["seen"],
               f"{way}: the policy let in what is not the page's own: {refused}")
        if reads_console:
            p.console()  # the refusals are reported there; the next way starts afresh


if __name__ == "__main__":
    e2e.run(main)

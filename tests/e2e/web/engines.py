#!/usr/bin/python3
"""Both editions in the three engines, Chromium, Firefox ESR and WebKitGTK, at 1280 x 900
with both windows shown: every control of both windows in the same box, to the pixel, in all
three, and the text of each memo and label wrapping and running over the same; each window's bold caption drawn the same width within 1 px (its text measured as
drawn, not its box); a screenshot of each edition in each engine.

Usage: engines.py PAGE-FOLDER... (build/web/Gryphonet build/web/GryphonetFirst)
"""

import os
import sys
import threading

sys.dont_write_bytecode = True  # nothing written next to the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gryphonet_web_e2e as e2e  # noqa: E402
from gryphonet_web_e2e import expect  # noqa: E402

SIZE = (1280, 900)
CAPTION_TOLERANCE = 1  # px
# Every control of every shown window, and the window's own parts, in page pixels:
# {"<caption> <what>": [x, y, width, height]}; a caption's drawn text by its glyphs' extent.
BOXES = """
  var out = {}, captions = {};
  function box(r) { return [r.left, r.top, r.width, r.height]; }
  document.querySelectorAll('section.form').forEach(function (form) {
    if (!__e2e.shown(form)) return;
    var caption = form.querySelector('.titlebar .caption'), title = caption.textContent;
    out[title + ' window'] = box(form.getBoundingClientRect());
    ['.titlebar', '.titlebar .close', '.client'].forEach(function (s) {
      var el = form.querySelector(s);
      if (el) out[title + ' ' + s] = box(el.getBoundingClientRect());
    });
    Array.prototype.forEach.call(form.querySelectorAll('.client *'), function (el, i) {
      var name = el.getAttribute('data-name') || el.getAttribute('aria-label') || '';
      var key = title + ' ' + i + ' ' + el.tagName.toLowerCase() + ' ' + name;
      out[key] = box(el.getBoundingClientRect());
      // Where its text wraps or runs over: a memo's lines as drawn (its text set in a block of
      // the same font and width), a label's extent.
      if (el.tagName === 'TEXTAREA') {
        var cs = getComputedStyle(el), lines = document.createElement('div');
        lines.style.cssText = 'position:absolute;visibility:hidden;white-space:pre-wrap;' +
            'overflow-wrap:break-word;font:' + cs.font + ';line-height:' + cs.lineHeight +
            ';width:' + (el.clientWidth - parseFloat(cs.paddingLeft) -
                         parseFloat(cs.paddingRight)) + 'px';
        lines.textContent = 'X';
        document.body.appendChild(lines);
        var line = lines.getBoundingClientRect().height;
        lines.textContent = el.value;
        out[key + ' lines'] = [Math.round(lines.getBoundingClientRect().height / line)];
        lines.remove();
      } else if (el.classList.contains('label')) {
        out[key + ' content'] = [el.scrollWidth, el.scrollHeight];
      }
    });
    var text = document.createRange();
    text.selectNodeContents(caption);
    captions[title] = {width: text.getBoundingClientRect().width,
                       weight: getComputedStyle(caption).fontWeight,
                       family: getComputedStyle(caption).fontFamily};
  });
  return {boxes: out, captions: captions};
"""


def look(folder, engine, into, errors):
    """Opens the page in the engine, shows the clue window too, measures and photographs."""
    page = None
    try:
        page = e2e.Page(folder, engine=engine, size=SIZE)
        page.scenario = "engines-" + os.path.basename(folder)
        page.open()
        page.wait_focus(e2e.FIRST_CELL)
        page.wait_for(lambda: page.js("return document.fonts.status === 'loaded'"), "the fonts")
        page.screenshot("started")
        page.click_button("Задания")
        page.wait_focus("Кроссворд", e2e.CLUE_TITLE)
        into[engine] = page.js(BOXES)
        page.screenshot("clues")
    except Exception as e:
        errors.append(f"{engine}: {type(e).__name__}: {e}")
    finally:
        if page is not None:
            page.close()


def compare(folder, seen):
    """Every box and text extent the same as in Chromium, each caption's width within the
    tolerance; all that differs told at once."""
    edition = os.path.basename(folder)
    first, *others = e2e.ENGINES
    want = seen[first]
    expect(len(want["boxes"]) > 120 and len(want["captions"]) == 2,
           f"{edition}: {len(want['boxes'])} boxes, captions {list(want['captions'])} in {first}")
    faults = []
    for engine in others:
        got = seen[engine]
        keys = sorted(set(want["boxes"]) | set(got["boxes"]))
        moved = {k: (want["boxes"].get(k), got["boxes"].get(k)) for k in keys
                 if want["boxes"].get(k) != got["boxes"].get(k)}
        if moved:
            faults.append(f"{len(moved)} of {len(keys)} boxes differ ({first}, {engine}): "
                          f"{dict(list(moved.items())[:8])}")
    widths = {engine: {title: round(c["width"], 2) for title, c in seen[engine]["captions"].items()}
              for engine in e2e.ENGINES}
    print(f"{edition}: {len(want['boxes'])} boxes and extents compared; caption widths: {widths}")
    for title in want["captions"]:
        spread = [seen[engine]["captions"][title]["width"] for engine in e2e.ENGINES]
        if max(spread) - min(spread) > CAPTION_TOLERANCE:
            faults.append(f"the caption {title!r} is drawn " + ", ".join(
                f"{w:.2f} px wide in {e}" for w, e in zip(spread, e2e.ENGINES))
                + f" (more than {CAPTION_TOLERANCE} px apart)")
    expect(not faults, f"{edition}: " + "; ".join(faults))


def main(folders):
    """Each edition looked at in the three engines at once; every edition's faults told."""
    failures = []
    for folder in folders:
        seen, errors = {}, []
        threads = [threading.Thread(target=look, args=(folder, engine, seen, errors))
                   for engine in e2e.ENGINES]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        try:
            expect(not errors, "; ".join(errors))
            compare(folder, seen)
        except e2e.Failure as e:
            failures.append(str(e))
    expect(not failures, "\n".join(failures))


if __name__ == "__main__":
    folders = [os.path.abspath(f) for f in sys.argv[1:]]
    if not folders:
        sys.exit(__doc__)
    try:
        main(folders)
    except e2e.Failure as e:
        print(f"FAIL: engines: {e}", file=sys.stderr)
        sys.exit(1)
    print("PASS: engines")

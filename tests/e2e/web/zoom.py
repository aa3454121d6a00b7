#!/usr/bin/python3
"""The page at 100 % and at 200 % (a screen of twice the density): the same layout in CSS
pixels, the double-size griffins (and only they fetched) and the embedded font at 200 %,
screenshots of both. On screens smaller than the design, where the crossword panel is drawn
smaller, the griffins come from the file that matches the size they are drawn at times the
screen's density, and only it is fetched.

Usage: zoom.py PAGE-FOLDER (build/web/Gryphonet)
"""

import os
import sys

sys.dont_write_bytecode = True  # nothing written next to the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gryphonet_web_e2e as e2e  # noqa: E402
from gryphonet_web_e2e import expect  # noqa: E402
from phone import emulate  # noqa: E402

LAYOUT = """
  var p = __e2e.panel(arguments[0]), c = p.querySelector('.client').getBoundingClientRect();
  return Array.prototype.map.call(p.querySelectorAll('.client > *'), function (el) {
    var r = el.getBoundingClientRect();
    return [el.tagName, el.getAttribute('aria-label') || el.textContent,
            r.left - c.left, r.top - c.top, r.width, r.height].join(' ');
  });
"""
PICTURES = """
  return Array.prototype.map.call(__e2e.panel(arguments[0]).querySelectorAll('.client img'),
    function (img) {
      return {file: img.currentSrc.split('/').pop(), alt: img.alt, complete: img.complete,
              natural: [img.naturalWidth, img.naturalHeight],
              shown: [img.getBoundingClientRect().width, img.getBoundingClientRect().height]};
    });
"""
FONT = """
  var label = __e2e.panel(arguments[0]).querySelector('.client .label');
  return {loaded: document.fonts.check('11px "Liberation Sans"'),
          family: getComputedStyle(label).fontFamily, ratio: window.devicePixelRatio};
"""
# At each zoom: device pixels per CSS pixel, the griffin's file and its natural size (in CSS
# pixels: the double-size picture is declared as such).
ZOOMS = [(1, "griffin.webp", [142, 170]), (2, "griffin@2x.webp", [142, 170])]


# Screens where the crossword panel is drawn at 360 / 485 of its size: CSS pixels, device
# pixels per CSS pixel, and the griffin's file: the double-size one where a drawn pixel
# takes more than one of the screen's (3 x 0.74), the plain one where it takes less
# (1.25 x 0.74), although the screen is denser than 1.
FITTED = [((360, 740), 1.25, "griffin.webp"), ((360, 740), 3, "griffin@2x.webp")]


def fetched_griffins(p):
    return p.js("return performance.getEntriesByType('resource').map(function (e) {"
                "  return e.name.split('/').pop(); }).filter(function (n) {"
                "  return n.indexOf('griffin') === 0 && n.indexOf('icon') < 0; });")


def drawn_density(p):
    """In a fresh browser, the plainer screen first: a browser may draw a picture from a
    denser file it has already fetched, but not from a plainer one."""
    if p.lacks("dense small screen"):
        return
    page = e2e.Page(p.folder)
    try:
        for size, dpr, griffin in FITTED:
            emulate(page, size, dpr, False)
            page.open()
            page.wait_focus(e2e.FIRST_CELL)
            shown = [(pic["file"], pic["complete"]) for pic in page.js(PICTURES, e2e.PROGRAM_TITLE)]
            fetched = fetched_griffins(page)
            expect(shown == [(griffin, True)] * 3 and fetched == [griffin],
                   f"at {size} x {dpr} the griffins show {shown}, the page fetched {fetched}, "
                   f"not {griffin} alone")
    finally:
        page.close()


def scene(p, zoom):
    """Down 1 typed and checked, the clues opened and the crossword brought back in front."""
    p.wait_focus(e2e.FIRST_CELL)
    p.type_text("герольд")
    p.click_button("Проверить")
    p.wait_for(lambda: p.label_starting(e2e.RESULT) is not None, "the result line")
    p.click_button("Задания")
    p.wait_focus("Кроссворд", e2e.CLUE_TITLE)
    p.key("Enter")
    p.wait_focus("Задания")
    return p.js(LAYOUT, e2e.PROGRAM_TITLE) + p.js(LAYOUT, e2e.CLUE_TITLE)


def look(p, zoom, griffin, natural):
    font = p.js(FONT, e2e.PROGRAM_TITLE)
    expect(font["ratio"] == zoom, f"device pixel ratio {font['ratio']}, not {zoom}")
    expect(font["loaded"] and "Liberation Sans" in font["family"],
           f"the embedded font is not in use: {font}")
    pictures = p.js(PICTURES, e2e.PROGRAM_TITLE)
    expect(len(pictures) == 3, f"{len(pictures)} pictures, not 3")
    for picture in pictures:
        expect(picture["complete"] and picture["file"] == griffin and picture["natural"] == natural
               and picture["shown"] == [142, 170] and picture["alt"],
               f"at {zoom * 100} % a griffin shows {picture}, not {griffin} {natural} at 142 x 170")
    # The screen fetches the one version it draws.
    fetched = fetched_griffins(p)
    expect(fetched == [griffin], f"at {zoom * 100} % the page fetched {fetched}, not {griffin} alone")
    shot = p.screenshot(f"{zoom * 100}")
    size = p.driver.execute_script("return [innerWidth, innerHeight];")
    with open(shot, "rb") as f:
        header = f.read(24)
    width = int.from_bytes(header[16:20], "big")
    expect(width == size[0] * zoom, f"the {zoom * 100} % screenshot is {width} pixels wide "
           f"for a viewport of {size[0]} CSS pixels")


def main(p):
    layouts = {}
    for zoom, griffin, natural in ZOOMS:
        page = p if zoom == 1 else e2e.Page(p.folder, scale=zoom)
        try:
            if page is not p:
                page.open()
            layouts[zoom] = scene(page, zoom)
            look(page, zoom, griffin, natural)
        finally:
            if page is not p:
                page.close()
    moved = [(a, b) for a, b in zip(layouts[1], layouts[2]) if a != b]
    expect(len(layouts[1]) == len(layouts[2]) and not moved,
           f"controls placed differently at 200 % (100 %, 200 %): {moved[:5]}")
    drawn_density(p)


if __name__ == "__main__":
    e2e.run(main)

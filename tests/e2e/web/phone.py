#!/usr/bin/python3
"""The page on a phone's screen (360 x 740, touch, three device pixels per CSS pixel) and on a
large one (1280 x 900): the desktop drawn smaller in proportion until the crossword panel is
wholly in sight, taps and a finger on the title bar, two-finger zoom with the focus kept in
sight, the focused cell kept in sight above an on-screen keyboard (the screen made shorter),
the clue panel whole; at 1280 x 900 everything where it is designed and both panels dragged
by the mouse. Screenshots of both. In Firefox and WebKit the large screen alone (the phone's
is Chromium's emulation).

Usage: phone.py PAGE-FOLDER (build/web/Gryphonet)
"""

import os
import sys
import time

sys.dont_write_bytecode = True  # nothing written next to the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gryphonet_web_e2e as e2e  # noqa: E402
from gryphonet_web_e2e import expect  # noqa: E402

# The screens: name, CSS pixels, device pixels per CSS pixel, a phone (touch) or not, and the
# scale the desktop is drawn at: the design is the box from the desktop's corner that holds
# both panels where they open (the clue panel reaches x 935, the crossword panel y 689) with
# a margin of 8 px.
SCREENS = [
    ("phone", (360, 740), 3, True, 360 / 943),
    ("desktop", (1280, 900), 1, False, 1),
]

# Where a control is on the screen, in CSS pixels of the layout viewport, and where the
# visual viewport (what the screen shows after a two-finger zoom) is.
RECT = """
  var r = arguments[0].getBoundingClientRect();
  return {x: r.left, y: r.top, width: r.width, height: r.height};
"""
VIEW = """
  var v = visualViewport;
  return {x: v.offsetLeft, y: v.offsetTop, width: v.width, height: v.height, scale: v.scale,
          innerWidth: innerWidth, innerHeight: innerHeight};
"""
FOCUSED_IN_VIEW = """
  var r = document.activeElement.getBoundingClientRect(), v = visualViewport;
  return r.left >= v.offsetLeft - 0.5 && r.top >= v.offsetTop - 0.5 &&
         r.right <= v.offsetLeft + v.width + 0.5 && r.bottom <= v.offsetTop + v.height + 0.5;
"""
MEMOS_WHOLE = """
  return Array.prototype.map.call(__e2e.panel(arguments[0]).querySelectorAll('textarea'),
    function (m) { return [m.scrollWidth <= m.clientWidth, m.scrollHeight <= m.clientHeight]; });
"""


def emulate(p, size, dpr, phone):
    """The screen: Chromium's emulation of it; in another engine a large one, the window
    sized to it."""
    if p.engine != "chromium":
        expect(dpr == 1 and not phone, f"{p.engine} has no emulation of a {size} phone screen")
        return e2e.fit_viewport(p.driver, size)
    p.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": size[0], "height": size[1], "deviceScaleFactor": dpr, "mobile": phone})
    p.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                             {"enabled": phone, "maxTouchPoints": 5 if phone else 1})


FIND = """
  var name = arguments[2];
  return Array.prototype.filter.call(__e2e.panel(arguments[0]).querySelectorAll(arguments[1]),
    function (el) { return el.getAttribute('aria-label') === name || el.textContent === name; }
  )[0] || null;
"""


def element(p, panel, selector, name):
    return p.js(FIND, panel, selector, name)


def rect(p, el):
    return p.js(RECT, el)


def centre(r):
    return r["x"] + r["width"] / 2, r["y"] + r["height"] / 2


def cell(p, square):
    return element(p, e2e.PROGRAM_TITLE, ".client input", e2e.cell_name(square))


class Finger:
    """Touches of one finger, each stamped 16 ms after the last as a screen samples them, so
    that the browser sees a finger moving at a hand's pace (sent as fast as the protocol goes,
    a drag would end in a fling, and the next tap would only stop the fling)."""

    def __init__(self, p):
        self.p = p
        self.at = time.time()

    def send(self, kind, points, pause=0.016):
        self.at = max(self.at + pause, time.time())
        self.p.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": kind, "timestamp": self.at,
            "touchPoints": [{"x": x, "y": y} for x, y in points]})

    def drag(self, *paths):
        """Moves one finger for each path, all together, along its points."""
        steps = list(zip(*paths))
        self.send("touchStart", steps[0])
        for points in steps[1:]:
            self.send("touchMove", points)
        self.send("touchMove", steps[-1], pause=0.2)  # held still before they lift
        self.send("touchEnd", [])


def pinch(p, x, y, factor):
    """Two fingers on x, y moving apart (factor > 1) or together, as a two-finger zoom."""
    start = 20 if factor > 1 else 100
    spread = [start * (1 + (factor - 1) * i / 12) for i in range(13)]
    Finger(p).drag([(x - d, y - d) for d in spread], [(x + d, y + d) for d in spread])


def tap(p, x, y):
    finger = Finger(p)
    finger.send("touchStart", [(x, y)])
    finger.send("touchEnd", [], pause=0.05)


def inside(inner, outer_size):
    return (inner["x"] >= 0 and inner["y"] >= 0 and inner["x"] + inner["width"] <= outer_size[0]
            and inner["y"] + inner["height"] <= outer_size[1])


def close(a, b, tolerance=0.75):
    return abs(a - b) <= tolerance


def check_screen(p, name, size, dpr, phone, scale):
    emulate(p, size, dpr, phone)
    p.open()
    p.wait_focus(e2e.FIRST_CELL)
    panel = p.js("return __e2e.panelRect(arguments[0]);", e2e.PROGRAM_TITLE)
    expect(inside(panel, size), f"on the {name} screen the crossword panel is at {panel}, "
           f"not wholly inside {size}")
    # Every place and size in proportion: the panel's corner and size, a cell, a button.
    want = {"x": 136 * scale, "y": 130 * scale, "width": 485 * scale, "height": 559 * scale}
    expect(all(close(panel[k], want[k]) for k in want),
           f"on the {name} screen the panel is {panel}, not {want}")
    first = rect(p, cell(p, e2e.word_squares("down", 1)[0]))
    client = p.js("return __e2e.client(arguments[0]);", e2e.PROGRAM_TITLE)
    expect(close(first["x"] - client["x"], (e2e.GRID_X + e2e.SQUARE * 12) * scale)
           and close(first["width"], 17 * scale),
           f"on the {name} screen the first cell is {first} in a client area at {client}")
    p.screenshot(f"{name}-started")

    # A tap (or a click) into a cell focuses it; a typed word fills the word's cells.
    down_1 = e2e.word_squares("down", 4)
    x, y = centre(rect(p, cell(p, down_1[0])))
    if phone:
        tap(p, x, y)
    else:
        p.click_at(x, y)
    p.wait_focus(e2e.cell_name(down_1[0]))
    p.type_text("грифон")
    p.wait_for(lambda: [p.grid()[sq] for sq in down_1] == list("ГРИФОН"), "Down 4 typed",
               explain=lambda: f"it reads {[p.grid()[sq] for sq in down_1]}")
    return panel


def drag_title_bar(p, panel, drag, by="a finger", title=e2e.PROGRAM_TITLE):
    """A finger (or the mouse: drag is Finger(p).drag or p.drag_mouse) on the title bar
    moves the panel with it, step by step, to the end."""
    start = (panel["x"] + 40, panel["y"] + 5)
    steps = [(start[0] + 6 * i, start[1] + 4 * i) for i in range(1, 11)]
    drag([start] + steps)
    moved = p.js("return __e2e.panelRect(arguments[0]);", title)
    dx, dy = moved["x"] - panel["x"], moved["y"] - panel["y"]
    # The panel moves in whole desktop pixels, each 1 / scale of a screen pixel.
    expect(abs(dx - 60) <= 3 and abs(dy - 40) <= 3,
           f"{by} moved 60, 40 along the title bar of {title!r} and it moved {dx:.1f}, {dy:.1f}")
    # And back, so that the rest sees the panel where it opens.
    drag(steps[::-1] + [start])
    p.wait_for(lambda: close(p.js("return __e2e.panelRect(arguments[0]);", title)["x"],
                             panel["x"], 3), f"{title!r} back where it opened")


def zoom_keeps_focus_in_sight(p):
    """Zoomed in with two fingers on the first letter of Across 5, the letters typed move the
    focus along the word beyond the screen's edge: the page follows it."""
    across_5 = e2e.word_squares("across", 5)
    x, y = centre(rect(p, cell(p, across_5[0])))
    tap(p, x, y)
    p.wait_focus(e2e.cell_name(across_5[0]))
    pinch(p, x, y, 5)
    p.wait_for(lambda: p.js(VIEW)["scale"] > 3, "the page zoomed in by two fingers",
               explain=lambda: f"the visual viewport is {p.js(VIEW)}")
    view = p.js(VIEW)
    last = rect(p, cell(p, across_5[-1]))
    expect(last["x"] + last["width"] > view["x"] + view["width"],
           f"the last cell of Across 5 ({last}) is in sight at the start ({view}): "
           "nothing to follow")
    for i, (letter, square) in enumerate(zip("ТИТУЛЯРНИК", across_5)):
        p.wait_focus(e2e.cell_name(square))
        # The first cell is wherever the fingers left it; the program's moves follow.
        expect(i == 0 or p.js(FOCUSED_IN_VIEW), f"the focused cell at {square} is out of "
               f"sight: {rect(p, cell(p, square))} outside {p.js(VIEW)}")
        p.type_text(letter.lower())
    p.wait_for(lambda: [p.grid()[sq] for sq in across_5] == list("ТИТУЛЯРНИК"),
               "Across 5 typed", explain=lambda: f"it reads {[p.grid()[sq] for sq in across_5]}")
    p.screenshot("phone-zoomed")
    pinch(p, 180, 370, 0.15)
    p.wait_for(lambda: p.js(VIEW)["scale"] < 1.01, "the page zoomed out again")


def keyboard_keeps_focus_in_sight(p, size, dpr, scale):
    """A cell low in the grid tapped, then the screen's visible part made shorter, as an
    on-screen keyboard coming up makes it: the page scrolls the cell into what is left, and
    the desktop keeps its scale."""
    square = e2e.word_squares("across", 9)[0]
    tap(p, *centre(rect(p, cell(p, square))))
    p.wait_focus(e2e.cell_name(square))
    short = (size[0], 150)
    below = rect(p, cell(p, square))
    expect(below["y"] + below["height"] > short[1],
           f"the cell at {square} ({below}) is in sight above a keyboard: nothing to follow")
    emulate(p, short, dpr, True)
    try:
        p.wait_for(lambda: p.js(FOCUSED_IN_VIEW), "the focused cell scrolled into sight",
                   explain=lambda: f"it is at {rect(p, cell(p, square))}, the screen shows "
                                   f"{p.js(VIEW)}")
        expect(close(p.js("return GF.scale"), scale, 1e-6),
               f"the keyboard changed the desktop's scale to {p.js('return GF.scale')}")
        p.screenshot("phone-keyboard")
    finally:
        emulate(p, size, dpr, True)


def clue_panel_whole(p, name, size, phone):
    button = rect(p, element(p, e2e.PROGRAM_TITLE, "button", "Задания"))
    if phone:
        tap(p, *centre(button))
    else:
        p.click_at(*centre(button))
    p.wait_focus("Кроссворд", e2e.CLUE_TITLE)
    clues = p.js("return __e2e.panelRect(arguments[0]);", e2e.CLUE_TITLE)
    expect(inside(clues, size), f"on the {name} screen the clue panel is at {clues}, "
           f"not wholly inside {size}")
    whole = p.js(MEMOS_WHOLE, e2e.CLUE_TITLE)
    expect(whole == [[True, True], [True, True]],
           f"on the {name} screen the clue lines overflow their memos: {whole}")
    expect(p.memos()[0].split("\n")[:2] == e2e.linux.ACROSS_CLUES[:2],
           f"the clues read {p.memos()[0][:80]!r}")
    p.screenshot(f"{name}-clues")


def main(p):
    for name, size, dpr, phone, scale in SCREENS:
        if phone and p.lacks("screen emulation"):
            continue
        panel = check_screen(p, name, size, dpr, phone, scale)
        if phone:
            drag_title_bar(p, panel, Finger(p).drag)
            zoom_keeps_focus_in_sight(p)
            keyboard_keeps_focus_in_sight(p, size, dpr, scale)
        else:
            drag_title_bar(p, panel, p.drag_mouse, "the mouse")
        clue_panel_whole(p, name, size, phone)
        if not phone:
            clues = p.js("return __e2e.panelRect(arguments[0]);", e2e.CLUE_TITLE)
            drag_title_bar(p, clues, p.drag_mouse, "the mouse", e2e.CLUE_TITLE)


if __name__ == "__main__":
    e2e.run(main)

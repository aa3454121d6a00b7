#!/usr/bin/python3
"""The page on screens of every size, from a phone's to a large desktop's. Where the desktop
the windows were designed for (both windows where they open) does not fit, each shown window
is drawn at the largest scale (at most 1) at which it fits whole, and lies wholly on the
screen: on a phone (360 x 740, touch, three device pixels per CSS pixel) the crossword panel
spans the screen's width, the clue panel comes in front fitted the same way, and "Кроссворд"
brings the crossword back; on a phone turned sideways both panels are whole; a window that
fits at 1:1 is drawn at 1:1. Where the desktop fits (1280 x 900 and 1920 x 1080, for the full
edition 1280 x 757 too) every panel and control is where it is designed. On the phone besides: taps, a finger on the title bar,
two-finger zoom and an on-screen keyboard with the focus kept in sight; at 1280 x 900 both
panels dragged by the mouse. Screenshots of every screen, with the crossword in front and with
the clues. In Firefox and WebKit the screens that are not a phone's (a phone's is Chromium's
emulation), the window sized to each.

Usage: phone.py PAGE-FOLDER [--first-edition] [--against EARLIER-PAGE-FOLDER]

--first-edition checks the places of the first edition (its folder is given) and leaves
out what only the full edition's words show. --against compares the screenshots of the
screens the desktop fits, pixel for pixel, with those of a page built from another tree
(by hand: the look there is meant to stay as it was).
"""

import os
import sys
import time

sys.dont_write_bytecode = True  # nothing written next to the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gryphonet_web_e2e as e2e  # noqa: E402
from gryphonet_web_e2e import expect  # noqa: E402
from scenarios import PLACES  # noqa: E402  (where each edition opens its windows)

# Each panel's designed size: its client area (UnitCros.h, UnitCross.h) with a frame of 4 px
# on each side and the title bar's 19 px.
CLIENTS = {e2e.PROGRAM_TITLE: (477, 532), e2e.CLUE_TITLE: (688, 453)}
SIZES = {title: (w + 8, h + 27) for title, (w, h) in CLIENTS.items()}

# The screens: name, CSS pixels, device pixels per CSS pixel, a phone (touch) or not, and
# the scale the crossword and the clue panels are drawn at there: the largest at which each
# fits whole (the phone's width over 485 and 696 px; sideways, its height over 559 and 480
# px), 1 where it fits at 1:1.
SCREENS = [
    ("phone", (360, 740), 3, True, (360 / 485, 360 / 696)),
    ("landscape", (740, 360), 3, True, (360 / 559, 360 / 480)),
    ("small", (800, 600), 1, False, (1, 1)),
    ("laptop", (1280, 757), 1, False, (1, 1)),
    ("desktop", (1280, 900), 1, False, (1, 1)),
    ("large", (1920, 1080), 1, False, (1, 1)),
]
# The screens the designed desktop (943 x 697 for the full edition, 895 x 783 for the first)
# fits: every panel stands where it is designed.
DESIGNED = {"full": ("laptop", "desktop", "large"), "first": ("desktop", "large")}
# The least the phone draws, for its text to be read and its cells tapped: the crossword at
# two thirds, the clue lines at 0.45 of their designed width.
PHONE_LEAST = (0.66, 0.45)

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
    """The screen: Chromium's emulation of it; in another engine one that is not a phone's,
    the window sized to it."""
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


# Every control of a panel where the screen shows it, against where the program put it, in
# the panel's client area, as [name, x, y, width, height] shown, then designed.
CONTROLS = """
  var c = __e2e.panel(arguments[0]).querySelector('.client'), at = c.getBoundingClientRect();
  return Array.prototype.map.call(c.children, function (el) {
    var r = el.getBoundingClientRect(), s = el.style;
    return [[el.getAttribute('aria-label') || el.textContent || el.tagName,
             r.left - at.left, r.top - at.top, r.width, r.height],
            [parseFloat(s.left), parseFloat(s.top), parseFloat(s.width), parseFloat(s.height)]];
  }).filter(function (box) { return box[0][3] > 0; });
"""


# Whether anything between the panel and the page is drawn otherwise than laid out: a
# transform scales a drawing made at the designed size, and blurs its text and borders.
TRANSFORMED = """
  var out = [];
  for (var el = __e2e.panel(arguments[0]); el; el = el.parentElement) {
    var style = getComputedStyle(el);
    if (style.transform !== 'none' || style.scale !== 'none') out.push(el.tagName + '#' + el.id);
  }
  return out;
"""


def check_panel(p, name, size, title, scale, designed):
    """The panel wholly on the screen at this scale, its client area and every control in
    proportion, laid out at that scale rather than scaled as a picture; at its designed place
    where the design fits."""
    panel = p.js("return __e2e.panelRect(arguments[0]);", title)
    transformed = p.js(TRANSFORMED, title)
    expect(not transformed, f"on the {name} screen {title!r} is drawn through a transform "
           f"of {transformed}")
    expect(inside(panel, size), f"on the {name} screen {title!r} is at {panel}, not wholly "
           f"inside {size}")
    client = p.js("return __e2e.client(arguments[0]);", title)
    want = CLIENTS[title]
    drawn = client["width"] / want[0], client["height"] / want[1]
    expect(all(close(d, scale, 0.004) for d in drawn),
           f"on the {name} screen {title!r} is drawn at {drawn}, not at {scale:.4f}")
    # The frame's borders come out in whole device pixels: the frame a fraction narrower.
    expect(close(panel["width"], SIZES[title][0] * scale, 1.5)
           and close(panel["height"], SIZES[title][1] * scale, 1.5),
           f"on the {name} screen {title!r} is {panel}, not {SIZES[title]} at {scale:.4f}")
    moved = [(shown, want) for shown, want in p.js(CONTROLS, title)
             if not all(close(a, b * scale, 0.5) for a, b in zip(shown[1:], want))]
    expect(not moved, f"on the {name} screen controls of {title!r} are out of proportion "
           f"(shown, designed): {moved[:4]}")
    if designed:
        expect((panel["x"], panel["y"]) == PLACES[p.edition][title]
               and (panel["width"], panel["height"]) == SIZES[title]
               and p.js("return __e2e.panel(arguments[0]).style.zoom;", title) == "",
               f"on the {name} screen {title!r} is at {panel}, not as designed at "
               f"{PLACES[p.edition][title]}, {SIZES[title]}")
    return panel


def press(p, phone, x, y):
    """A tap on a phone, a click elsewhere."""
    if phone:
        tap(p, x, y)
    else:
        p.click_at(x, y)


def check_screen(p, name, size, dpr, phone, scales):
    emulate(p, size, dpr, phone)
    p.open()
    p.wait_focus(e2e.FIRST_CELL)
    designed = name in DESIGNED[p.edition]
    panel = check_panel(p, name, size, e2e.PROGRAM_TITLE, scales[0], designed)
    if name == "phone":
        expect(scales[0] >= PHONE_LEAST[0] and close(panel["x"], 0, 0.5)
               and close(panel["width"], size[0], 1.5),
               f"on the phone the crossword panel at {panel} does not span the screen's width")
    p.screenshot(f"{name}-started")
    if p.edition == "full":
        # A tap (or a click) into a cell focuses it; a typed word fills the word's cells.
        down_4 = e2e.word_squares("down", 4)
        press(p, phone, *centre(rect(p, cell(p, down_4[0]))))
        p.wait_focus(e2e.cell_name(down_4[0]))
        p.type_text("грифон")
        p.wait_for(lambda: [p.grid()[sq] for sq in down_4] == list("ГРИФОН"), "Down 4 typed",
                   explain=lambda: f"it reads {[p.grid()[sq] for sq in down_4]}")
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


def keyboard_keeps_focus_in_sight(p, size, dpr):
    """A cell low in the grid tapped, then the screen's visible part made shorter, as an
    on-screen keyboard coming up makes it: the page scrolls the cell into what is left, and
    the panel keeps its scale and place."""
    square = e2e.word_squares("across", 9)[0]
    tap(p, *centre(rect(p, cell(p, square))))
    p.wait_focus(e2e.cell_name(square))
    short = (size[0], 150)
    below = rect(p, cell(p, square))
    expect(below["y"] + below["height"] > short[1],
           f"the cell at {square} ({below}) is in sight above a keyboard: nothing to follow")
    panel = p.js("return __e2e.panelRect(arguments[0]);", e2e.PROGRAM_TITLE)
    emulate(p, short, dpr, True)
    try:
        p.wait_for(lambda: p.js(FOCUSED_IN_VIEW), "the focused cell scrolled into sight",
                   explain=lambda: f"it is at {rect(p, cell(p, square))}, the screen shows "
                                   f"{p.js(VIEW)}")
        scrolled = p.js("return [scrollX, scrollY];")
        now = p.js("return __e2e.panelRect(arguments[0]);", e2e.PROGRAM_TITLE)
        expect(close(now["x"] + scrolled[0], panel["x"], 0.01)
               and close(now["y"] + scrolled[1], panel["y"], 0.01)
               and close(now["width"], panel["width"], 0.01),
               f"the keyboard moved the crossword panel from {panel} to {now} "
               f"(scrolled by {scrolled})")
        p.screenshot("phone-keyboard")
    finally:
        emulate(p, size, dpr, True)


def clue_panel_whole(p, name, size, phone, scales):
    """"Задания" shows the clue panel in front, fitted as the crossword panel is, its lines
    whole; "Кроссворд" brings the crossword panel back to the front, both still whole."""
    press(p, phone, *centre(rect(p, element(p, e2e.PROGRAM_TITLE, "button", "Задания"))))
    p.wait_focus("Кроссворд", e2e.CLUE_TITLE)
    expect(p.front_panel() == e2e.CLUE_TITLE, f"on the {name} screen the clue panel is not "
           f"in front: {p.panels()}")
    check_panel(p, name, size, e2e.CLUE_TITLE, scales[1], name in DESIGNED[p.edition])
    memos = [rect(p, m) for m in p.js("return __e2e.panel(arguments[0])"
                                      ".querySelectorAll('textarea');", e2e.CLUE_TITLE)]
    widths = p.js("return Array.prototype.map.call(__e2e.panel(arguments[0])"
                  ".querySelectorAll('textarea'), function (m) {"
                  "  return parseFloat(m.style.width); });", e2e.CLUE_TITLE)
    expect(len(memos) == 2 and all(inside(m, size) for m in memos),
           f"on the {name} screen the clue lists are at {memos}, not wholly inside {size}")
    least = PHONE_LEAST[1] if name == "phone" else 0
    expect(all(m["width"] >= least * w for m, w in zip(memos, widths)),
           f"on the {name} screen the clue lists are {memos}, narrower than {least} of {widths}")
    whole = p.js(MEMOS_WHOLE, e2e.CLUE_TITLE)
    expect(whole == [[True, True], [True, True]],
           f"on the {name} screen the clue lines overflow their memos: {whole}")
    expect(p.memos()[0].split("\n")[:2] == e2e.linux.ACROSS_CLUES[:2],
           f"the clues read {p.memos()[0][:80]!r}")
    p.screenshot(f"{name}-clues")
    if name == "desktop":
        clues = p.js("return __e2e.panelRect(arguments[0]);", e2e.CLUE_TITLE)
        drag_title_bar(p, clues, p.drag_mouse, "the mouse", e2e.CLUE_TITLE)
    press(p, phone, *centre(rect(p, element(p, e2e.CLUE_TITLE, "button", "Кроссворд"))))
    p.wait_focus("Задания")
    expect(p.front_panel() == e2e.PROGRAM_TITLE, f"on the {name} screen \"Кроссворд\" left "
           f"{p.panels()}")
    check_panel(p, name, size, e2e.PROGRAM_TITLE, scales[0], name in DESIGNED[p.edition])
    check_panel(p, name, size, e2e.CLUE_TITLE, scales[1], name in DESIGNED[p.edition])


def same_as(p, earlier):
    """Where the design fits, the page looks as the earlier page does, pixel for pixel: the
    crossword panel as it opens, then the clue panel in front. Both in fresh browsers, which
    have fetched no picture for another screen's density yet."""
    pages = [e2e.Page(p.folder), e2e.Page(earlier)]
    try:
        for name, size, dpr, phone, scales in SCREENS:
            if name not in DESIGNED[p.edition]:
                continue
            shots = []
            for page, which in zip(pages, ("now", "earlier")):
                page.scenario = f"{p.scenario}-{which}"
                emulate(page, size, dpr, phone)
                page.open()
                page.wait_focus(e2e.FIRST_CELL)
                page.hide_caret()
                shots.append(page.screenshot(f"{name}-compared"))
                page.click_button("Задания")
                page.wait_focus("Кроссворд", e2e.CLUE_TITLE)
                shots.append(page.screenshot(f"{name}-compared-clues"))
            for now, then in zip(shots[:2], shots[2:]):
                differing = e2e.differing_pixels(now, then)
                expect(differing == 0, f"on the {name} screen {now} differs from the earlier "
                       f"page's {then} in {differing} pixels")
    finally:
        for page in pages:
            page.close()


def main(p):
    args = sys.argv[2:]
    p.edition = "first" if "--first-edition" in args else "full"
    p.scenario += "-" + os.path.basename(p.folder)  # screenshots of each edition
    for name, size, dpr, phone, scales in SCREENS:
        if phone and p.lacks("screen emulation"):
            continue
        panel = check_screen(p, name, size, dpr, phone, scales)
        if name == "phone" and p.edition == "full":
            drag_title_bar(p, panel, Finger(p).drag)
            zoom_keeps_focus_in_sight(p)
            keyboard_keeps_focus_in_sight(p, size, dpr)
        if name == "desktop":
            drag_title_bar(p, panel, p.drag_mouse, "the mouse")
        clue_panel_whole(p, name, size, phone, scales)
    if "--against" in args:
        same_as(p, args[args.index("--against") + 1])


if __name__ == "__main__":
    e2e.run(main)

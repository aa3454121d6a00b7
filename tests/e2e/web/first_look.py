#!/usr/bin/python3
"""The page's first look: before the program's script has come, the page alone draws the
crossword window as the program shows it, and nothing of it takes a click, a tap, a key or
a screen reader's notice; when the program takes over, the screen stays the same, pixel for
pixel: on every screen of the phone test (phone.py), also where the window is moved to lie
inside a small screen or drawn smaller to fit a phone's (both lay it out at that scale).

The program's script is held back (Chromium's own blocking of a URL; in Firefox and WebKit a
server of the page's own that refuses it), so the look stays as long as the test needs; the caret of the program's focused cell is made
transparent for the comparison (the look has no focus and so no caret).

In Firefox and WebKit the screens that are not a phone's (a phone's is Chromium's
emulation); in WebKit the look's checks without the comparison to the pixel; in Firefox,
which cannot fit the look in CSS, a screen smaller than the design shows none
(gryphonet_web_e2e.LACKS says why).

Usage: first_look.py PAGE-FOLDER (build/web/Gryphonet or build/web/GryphonetFirst)
"""

import os
import sys

sys.dont_write_bytecode = True  # nothing written next to the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gryphonet_web_e2e as e2e  # noqa: E402
from gryphonet_web_e2e import expect  # noqa: E402
from phone import DESIGNED, SCREENS, emulate  # noqa: E402

# The look is drawn: its font, and each of its pictures decoded.
LOOK_DRAWN = """
  var done = arguments[arguments.length - 1];
  var look = document.getElementById('first-look');
  if (!look) return done(null);
  document.fonts.ready.then(function () {
    return Promise.all(Array.prototype.map.call(look.querySelectorAll('img'),
      function (img) { return img.decode(); }));
  }).then(function () {
    requestAnimationFrame(function () { requestAnimationFrame(function () {
      var r = look.querySelector('section').getBoundingClientRect();
      done({x: r.left, y: r.top, width: r.width, height: r.height,
            active: document.activeElement === document.body, program: !!window.Module,
            focusable: look.querySelectorAll('input, button').length,
            hidden: look.getAttribute('aria-hidden'), inert: look.inert,
            visible: getComputedStyle(look).visibility !== 'hidden'});
    }); });
  }, function (e) { done(String(e)); });
"""
# What a press on the look could have left: a focused element, a value, the page's events.
AFTER_PRESS = """
  return {active: document.activeElement.tagName,
          values: Array.prototype.filter.call(document.querySelectorAll('#first-look input'),
            function (i) { return i.value !== ''; }).length};
"""



def look_then_program(p, name, size, dpr, phone, scales):
    program_script = "%s.js" % os.path.basename(p.folder)  # the folder is named after it
    emulate(p, size, dpr, phone)
    if p.engine == "chromium":
        p.driver.execute_cdp_cmd("Network.enable", {})
        p.driver.execute_cdp_cmd("Network.setBlockedURLs", {"urls": ["*/" + program_script]})
        server = p.server
    else:
        # No blocking of URLs in these drivers: a server of its own (a fresh origin, with no
        # offline copy of the page yet) refuses the script.
        server = e2e.Server(p.folder, refused=["/" + program_script])
    try:
        look_then_program_from(p, server, name, size, phone)
    finally:
        if server is not p.server:
            server.close()


def look_then_program_from(p, server, name, size, phone):
    p.driver.get(server.origin + "/index.html")
    look = p.driver.execute_async_script(LOOK_DRAWN)
    expect(isinstance(look, dict), f"{name}: the page draws no first look: {look}")
    if name not in DESIGNED[e2e.linux.edition_of(p.folder)] and p.lacks("fitted look"):
        expect(not look["visible"], f"{name}: the page shows a first look it cannot fit")
        return
    expect(not look["program"] and look["active"] and look["inert"] and look["hidden"] == "true"
           and look["focusable"] > 100,
           f"{name}: the look is not an inert copy of the window without the program: {look}")
    expect(look["x"] >= 0 and look["y"] >= 0 and look["x"] + look["width"] <= size[0]
           and look["y"] + look["height"] <= size[1],
           f"{name}: the look's window is not wholly on the {size} screen: {look}")
    before = p.screenshot(name + "-look")
    # A press on a cell of the look and a typed letter reach nothing.
    cell = (look["x"] + look["width"] * 0.45, look["y"] + look["height"] * 0.3)
    if phone:
        for kind, points in (("touchStart", [{"x": cell[0], "y": cell[1]}]), ("touchEnd", [])):
            p.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                     {"type": kind, "touchPoints": points})
    else:
        p.click_at(*cell)
    if p.engine == "chromium":
        p.driver.execute_cdp_cmd("Input.insertText", {"text": "г"})
    else:
        p.type_text("г")
    pressed = p.js(AFTER_PRESS)
    expect(pressed == {"active": "BODY", "values": 0},
           f"{name}: a press and a letter on the look reached it: {pressed}")

    if p.engine == "chromium":
        p.driver.execute_cdp_cmd("Network.setBlockedURLs", {"urls": []})
    server.refused.clear()
    p.driver.refresh()
    p._ready()
    p.wait_focus(e2e.FIRST_CELL)
    p.wait_for(lambda: p.js("return !document.getElementById('first-look')"),
               f"{name}: the look gone once the program shows its window")
    p.hide_caret()
    after = p.screenshot(name + "-program")
    differing = e2e.differing_pixels(before, after)
    if p.lacks("same paint"):
        print(f"{name}: the program's window differs from the look in {differing} pixels")
        return
    expect(differing == 0, f"{name}: the program's window differs from the look in "
           f"{differing} pixels ({before}, {after})")


def main(p):
    p.scenario += "-" + os.path.basename(p.folder)  # screenshots of each edition
    for screen in SCREENS:
        phone = screen[3]
        if not (phone and p.lacks("screen emulation")):
            look_then_program(p, *screen)


if __name__ == "__main__":
    e2e.run(main)

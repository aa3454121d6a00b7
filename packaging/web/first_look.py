#!/usr/bin/python3
"""Writes a page's index.html with the program's first look in it: the windows the program
shows when it starts, as the page's own markup, so that a phone on a slow network draws
them as soon as the page itself is in, before the program's script and WebAssembly arrive.

  first_look.py TEMPLATE.html FOLDER FONT.ttf BOLD.ttf PAGE.css

TEMPLATE.html is the page without the look; FOLDER holds everything else of the built page
(the program's script and WebAssembly, its pictures and fonts). The program runs once, from
the disk, in Debian's headless Chromium (/usr/bin/chromium); once it has shown its window,
every shown window is copied with its text, pictures and places (its inline places become
rules of the page's style, which allows no inline style), and the program's style sheet
with them. The look is inert and hidden from screen readers: nothing in it can be focused,
typed into or clicked, and the program removes it in the same step as it shows its own
window. Its text is drawn in the program's face, cut down to the characters the look shows
and carried in the page's style, so that it waits for no other file (the title bars' text in
the face's bold cut, BOLD.ttf, cut down to theirs); a screen smaller than the design draws
it fitted as the program would (where the browser cannot compute that in CSS, a small
screen shows no look and waits for the program as before). The page's style
is one <style> element allowed by its hash in the content security policy.
"""
import base64
import hashlib
import os
import re
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written next to the sources
import devtools_pipe  # noqa: E402  (the browser that runs the program)
import page_files  # noqa: E402  (the page's face, cut the same way)

TIMEOUT = 60  # seconds for the program to show its window
# Besides the look's text, each cut keeps the close box's cross (drawn by the style) and the
# letters by which a browser's auto-hinter (FreeType's) measures the heights of a Latin and a
# Cyrillic face: without them the same glyphs come out hinted otherwise than in the page's
# whole face. Of the Latin ones only those of the heights the cut's Latin glyphs reach (the
# capitals' for capitals and digits, the small letters' for them, punctuation and the cross,
# "o" for the stems), so that the document stays within a new connection's first round trip;
# which letters matter was found by comparing the pixels (tests/e2e/web/first_look.py).
CYRILLIC_HINTS = "БВЕПЗОСЭШхпншезосруф"
CAPITAL_HINTS = "THEZOCQSLU"
SMALL_HINTS = "xzroesc"
LONG_HINTS = "fijkdbhpqgjy"  # the ascenders' and descenders' heights


def face_extra(text):
    """What a cut of the look's face carries besides text."""
    text = set(text + page_files.EXTRA_CHARACTERS)
    # The hinter's Latin script reaches to the end of the Latin Extended blocks.
    latin = {c for c in text if " " < c < "\u0250"}
    high = {c for c in latin if c.isupper() or c.isdigit()}
    hints = "o" + CYRILLIC_HINTS
    if high:
        hints += CAPITAL_HINTS
    if latin - high:
        hints += SMALL_HINTS
    if any(c.islower() for c in latin):
        hints += LONG_HINTS
    return page_files.EXTRA_CHARACTERS + hints


# Runs in the page once the program has shown its window: the look of every shown window
# with its inline places turned into classes, and what the page's style needs besides.
SNAPSHOT = r"""(function () {
  var forms = Array.prototype.filter.call(
      document.querySelectorAll('#desktop > section.form'), function (f) { return !f.hidden; });
  if (!forms.length || !window.GF || !document.adoptedStyleSheets.length) return null;
  var rules = [], count = 0, text = '', bold = '';
  var keep = {'class': 1, 'src': 1, 'srcset': 1, 'sizes': 1, 'alt': 1, 'type': 1};
  var panels = [];
  // The screens the design does not fit.
  var desktop = GF.designSize();
  var small = ['(max-width:' + (desktop.width - 1) + 'px)',
               '(max-height:' + (desktop.height - 1) + 'px)'];
  // A picture of a panel the look draws fitted to a small screen comes from the file the
  // program's picture comes from there: by the width it is drawn at, the panel's scale
  // times its own, against each file's width (its density times that).
  var sized = function (img, size) {
    var width = parseFloat(img.style.width);
    img.srcset = img.getAttribute('srcset').split(', ').map(function (c) {
      var file = c.split(' ');
      return file[0] + ' ' + Math.round(width * parseFloat(file[1])) + 'w';
    }).join(', ');
    var drawn = 'min(' + width + 'px,' + width * 100 / size.width + 'vw,' +
        width * 100 / size.height + 'vh)';
    img.sizes = small.map(function (m) { return m + ' ' + drawn; })
        .concat([width + 'px']).join(', ');
  };
  var markup = forms.map(function (form) {
    var copy = form.cloneNode(true);
    panels.push({name: 'fl' + count, left: form.gfDesign.left, top: form.gfDesign.top,
                 size: GF.outerSize(form.gfDesign)});
    [copy].concat(Array.prototype.slice.call(copy.querySelectorAll('*'))).forEach(function (el) {
      if (el.hidden && el !== copy) { el.remove(); return; }
      if (el.tagName === 'IMG' && el.getAttribute('srcset')) sized(el, GF.outerSize(form.gfDesign));
      var style = el.getAttribute('style');
      if (style) {
        var name = 'fl' + (count++);
        rules.push('#first-look .' + name + '{' + style + '}');
        el.classList.add(name);
      }
      Array.prototype.slice.call(el.attributes).forEach(function (a) {
        if (!keep[a.name]) el.removeAttribute(a.name);
      });
    });
    text += form.textContent;
    bold += form.querySelector('.titlebar').textContent;
    return copy.outerHTML;
  });
  var sheets = document.adoptedStyleSheets.map(function (sheet) {
    return Array.prototype.map.call(sheet.cssRules, function (r) { return r.cssText; }).join('');
  }).join('');
  return {markup: markup.join(''), rules: rules.join(''), sheets: sheets,
          text: text, bold: bold, small: small, panels: panels};
})()"""


def snapshot(page):
    browser = devtools_pipe.Chromium(prefix="gryphonet-first-look-")
    try:
        browser.cdp("Page.navigate", {"url": "file://" + os.path.abspath(page)}, timeout=TIMEOUT)
        deadline = time.monotonic() + TIMEOUT
        while True:
            # The look is taken once the program's face and pictures are in and its
            # window is shown: the copy is of the markup, not of pixels.
            ready = browser.evaluate(
                "document.fonts.status === 'loaded' && Array.prototype.every.call("
                "document.images, function (i) { return i.complete; }) && "
                "!!document.querySelector('#desktop > section.form:not([hidden])')")
            if ready:
                look = browser.evaluate(SNAPSHOT)
                if look:
                    return look
            if time.monotonic() > deadline:
                raise RuntimeError("the program showed no window in %d s" % TIMEOUT)
            time.sleep(0.05)
    finally:
        browser.close()


def look_face(ttf, text):
    """A cut of the page's face cut down to the look's characters, as base64."""
    with tempfile.TemporaryDirectory() as tmp:
        woff2 = os.path.join(tmp, "look.woff2")
        page_files.subset(ttf, (set(text) | set(face_extra(text))) - set("\n\t"), woff2)
        with open(woff2, "rb") as f:
            return base64.b64encode(f.read()).decode("ascii")


def fitted(panel):
    """The rule that draws a panel of the look as the program fits it to a window smaller than
    the design (forms.js, GF.place()): at the largest scale at most 1 at which it fits whole,
    moved as far as it must to lie inside the window; its place in its own, zoomed, pixels."""
    width, height = panel["size"]["width"], panel["size"]["height"]
    # The window's height as the program reads it (innerHeight) is the dynamic one: less
    # the browser's own bars where they are shown.
    scale = "min(1,100vw / %dpx,100dvh / %dpx)" % (width, height)
    return ("#first-look .%s{zoom:%s;left:clamp(0px,%dpx,(100vw - %dpx * %s) / %s);"
            "top:clamp(0px,%dpx,(100dvh - %dpx * %s) / %s)}"
            % (panel["name"], scale, panel["left"], width, scale, scale,
               panel["top"], height, scale, scale))


def style(look, fonts, page_css):
    """The page's style with the look in it; fonts: {CSS weight: the look's cut, as base64}."""
    small = ",".join(look["small"])
    return "".join([
        "".join('@font-face{font-family:"Liberation Sans";font-display:block;font-weight:%s;'
                'src:url(data:font/woff2;base64,%s) format("woff2")}' % face
                for face in fonts.items()),
        page_css,
        look["sheets"],
        "#first-look{position:absolute;left:0;top:0}",
        look["rules"],
        "@media %s{%s}" % (small, "".join(fitted(panel) for panel in look["panels"])),
        "@supports not (scale:calc(100vw / 1px)){@media %s{#first-look{visibility:hidden}}}"
        % small,
    ])


def preload(markup):
    """A hint for the look's first picture (the largest thing it draws), as its <img> picks
    it: the browser asks for it first, with the document's own priority, not after the
    scripts and icons the page names before its body."""
    img = re.search(r'<img class="image[^"]*"[^>]*>', markup)
    if not img:
        return ""
    attributes = dict(re.findall(r'(srcset|sizes|src)="([^"]*)"', img.group(0)))
    if "srcset" not in attributes:
        return '<link rel="preload" as="image" href="%s" fetchpriority="high">' % attributes["src"]
    return ('<link rel="preload" as="image" imagesrcset="%s" imagesizes="%s" fetchpriority="high">'
            % (attributes["srcset"], attributes.get("sizes", "100vw")))


def main(argv):
    if len(argv) != 5:
        sys.exit(__doc__)
    template, folder, ttf, bold_ttf, page_css = argv
    with open(template, encoding="utf-8") as f:
        page = f.read()
    with open(page_css, encoding="utf-8") as f:
        css = re.sub(r"/\*.*?\*/|\n\s*", "", f.read(), flags=re.S)
    index = os.path.join(folder, "index.html")
    # The program is run from a page without a look of its own.
    with open(index, "w", encoding="utf-8") as f:
        f.write(page.replace("@FIRST_LOOK_PRELOAD@", "").replace("@FIRST_LOOK_STYLE@", "")
                .replace("@FIRST_LOOK@", "").replace(" @STYLE_HASH@", ""))
    look = snapshot(index)
    fonts = {"normal": look_face(ttf, look["text"]), "bold": look_face(bold_ttf, look["bold"])}
    sheet = style(look, fonts, css)
    digest = base64.b64encode(hashlib.sha256(sheet.encode("utf-8")).digest()).decode("ascii")
    page = (page.replace("@FIRST_LOOK_PRELOAD@", preload(look["markup"]))
            .replace("@FIRST_LOOK_STYLE@", "<style>" + sheet + "</style>")
            .replace("@FIRST_LOOK@", '<div id="first-look" inert aria-hidden="true">'
                     + look["markup"] + "</div>")
            .replace("@STYLE_HASH@", "'sha256-%s'" % digest))
    with open(index, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main(sys.argv[1:])

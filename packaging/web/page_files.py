#!/usr/bin/python3
"""Makes the files a web page reads beside its program from the committed art and Debian's
fonts, into one folder of the build tree:

  page_files.py OUT-DIR ASSETS-DIR ICON-SVG FONT.ttf BOLD.ttf

  griffin.webp, griffin@2x.webp,     the program's bitmaps as lossless WebP: the same pixels,
  griffin-icon.webp, app-icon.webp   a quarter of the bytes or less
  icon-192.png, icon-512.png         the griffin on its shield (ICON-SVG), for the web app
                                     manifest and the home screen
  icon-maskable.png                  the same at 512 px on the desktop's teal, the shield
                                     inside the middle 60 %, so any mask a launcher cuts
                                     leaves it whole
  LiberationSans-Regular.woff2       the font cut down to what Windows-1251 can hold, which
                                     is every character the program can show, and the close
                                     box's cross; layout features and names kept, TrueType
                                     hinting left out (see subset())
  LiberationSans-Bold.woff2          its bold cut (BOLD.ttf), cut the same way, for the window
                                     titles and the close box, which the page draws in bold

Needs Debian's ImageMagick 6 (/usr/bin/convert, imagemagick), rsvg-convert (librsvg2-bin)
and fontTools with Brotli for Debian's python3 (python3-fonttools, python3-brotli). The
output is the same for the same inputs and tools.
"""
import os
import subprocess
import sys
import tempfile

MAGICK = "/usr/bin/convert"
PICTURES = ["griffin", "griffin@2x", "griffin-icon", "app-icon"]
DESKTOP = "#008080"
# The close box's cross is drawn from the font too.
EXTRA_CHARACTERS = "\u00d7"


def run(*command):
    subprocess.run(command, check=True)


def pictures(out, assets):
    for name in PICTURES:
        run(MAGICK, os.path.join(assets, name + ".bmp"), "-define", "webp:lossless=true",
            "-define", "webp:method=6", "-define", "webp:exact=true",
            os.path.join(out, name + ".webp"))


def icons(out, svg):
    for size in (192, 512):
        run("rsvg-convert", "--width", str(size), "--height", str(size), svg,
            "-o", os.path.join(out, "icon-%d.png" % size))
    with tempfile.TemporaryDirectory() as tmp:
        shield = os.path.join(tmp, "shield.png")
        run("rsvg-convert", "--width", "308", "--height", "308", svg, "-o", shield)
        run(MAGICK, "-size", "512x512", "xc:" + DESKTOP, shield, "-gravity", "center",
            "-composite", "-strip", os.path.join(out, "icon-maskable.png"))


def subset(ttf, characters, woff2):
    """The face cut down to characters, as WOFF2. Without its TrueType hinting: browsers on
    Linux, Android, ChromeOS and macOS draw it with hinting of their own and never run the
    instructions (the same text comes out the same, pixel for pixel, without them), and at
    the page's sizes they are more than half of the file. (WebKitGTK does run them where no
    desktop gives it its font settings and it falls back to full hinting, in whole pixels
    per glyph; under a desktop's usual slight hinting it draws as the others do.) The page's
    first look (first_look.py) carries cuts of its own, made the same way, which must draw
    exactly as these."""
    codes = ",".join("U+%04X" % ord(c) for c in sorted(set(characters)))
    run("/usr/bin/python3", "-m", "fontTools.subset", ttf, "--unicodes=" + codes,
        "--layout-features=*", "--name-IDs=*", "--name-languages=*", "--notdef-outline",
        "--no-hinting",
        "--drop-tables+=FFTM",  # a font editor's time stamps, of no use to a browser
        "--flavor=woff2", "--output-file=" + woff2)


def font(out, ttf):
    characters = set(bytes(range(32, 256)).decode("cp1251", errors="ignore"))
    characters.update(EXTRA_CHARACTERS)
    subset(ttf, characters, os.path.join(out, os.path.splitext(os.path.basename(ttf))[0] + ".woff2"))


def main(argv):
    if len(argv) != 5:
        sys.exit(__doc__)
    out, assets, svg, *ttfs = argv
    os.makedirs(out, exist_ok=True)
    pictures(out, assets)
    icons(out, svg)
    for ttf in ttfs:
        font(out, ttf)


if __name__ == "__main__":
    main(sys.argv[1:])

#!/usr/bin/python3
"""Writes PROGRAM.wasm as a script that hands it to the page, for a page opened
from the disk, where a browser fetches no file.

  embed_wasm.py PROGRAM.wasm PROGRAM.wasm.js
"""
import base64
import sys

with open(sys.argv[1], "rb") as f:
    data = base64.b64encode(f.read()).decode("ascii")
with open(sys.argv[2], "w", encoding="ascii") as f:
    f.write("var Module = typeof Module != 'undefined' ? Module : {};\n")
    f.write("Module['wasmBinary'] = Uint8Array.from(atob('%s'), function (c) "
            "{ return c.charCodeAt(0); });\n" % data)

#!/usr/bin/python3
"""Writes the service worker of a page folder (sw.js) from sw.js.in: the files it keeps for
offline play, and a version made from their contents, so that every build that changes any
of them has a cache of its own.

  offline.py sw.js.in FOLDER PROGRAM FILE...
"""
import hashlib
import json
import os
import sys


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    template, folder, program, files = argv[0], argv[1], argv[2], argv[3:]
    digest = hashlib.sha256()
    for name in files:
        with open(os.path.join(folder, name), "rb") as f:
            digest.update(name.encode("utf-8") + b"\0" + hashlib.sha256(f.read()).digest())
    with open(template, encoding="utf-8") as f:
        text = f.read()
    for key, value in (("PROGRAM", program), ("VERSION", digest.hexdigest()[:16]),
                       ("FILES", files)):
        text = text.replace("@%s_JSON@" % key, json.dumps(value, ensure_ascii=False))
    with open(os.path.join(folder, "sw.js"), "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main(sys.argv[1:])

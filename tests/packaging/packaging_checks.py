"""What the packaging tests share: the files a finished install must hold, and checks.

Both tests are run as  /usr/bin/python3 TEST.py BUILD_DIR SOURCE_DIR.
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

APP_ID = "org.gryphonet.Gryphonet"
PROGRAMS = ["Gryphonet", "GryphonetFirst"]
# Each program's command: Debian's games are lower-case commands in /usr/games.
COMMANDS = {"Gryphonet": "gryphonet", "GryphonetFirst": "gryphonet-first"}
GAMES_DIR = "usr/games"
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
DOC_DIR = "usr/share/doc/gryphonet"
CHANGELOG = f"{DOC_DIR}/changelog.gz"
MANUAL_LANGUAGES = ["", "ru"]  # English, and Russian in man/ru


def command_file(program):
    return f"{GAMES_DIR}/{COMMANDS[program]}"


def manual_page(program, language):
    return os.path.join("usr/share/man", language, "man6", f"{COMMANDS[program]}.6.gz")


def desktop_file(program):
    return f"usr/share/applications/org.gryphonet.{program}.desktop"


def metainfo_file(program):
    return f"usr/share/metainfo/org.gryphonet.{program}.metainfo.xml"


def icon_file(size):
    return f"usr/share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png"


SCALABLE_ICON = f"usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg"

# Every file a package of the two programs must hold, relative to the root (prefix /usr).
EXPECTED_FILES = (
    [command_file(p) for p in PROGRAMS]
    + [manual_page(p, lang) for p in PROGRAMS for lang in MANUAL_LANGUAGES]
    + [desktop_file(p) for p in PROGRAMS]
    + [metainfo_file(p) for p in PROGRAMS]
    + [icon_file(s) for s in ICON_SIZES]
    + [SCALABLE_ICON, f"{DOC_DIR}/copyright", CHANGELOG]
)


class Checks:
    """Collects failed expectations instead of stopping at the first one."""

    def __init__(self, name):
        self.name = name
        self.passed = 0
        self.failures = []

    def expect(self, condition, message):
        if condition:
            self.passed += 1
        else:
            self.failures.append(message)
            print(f"FAIL: {message}", flush=True)
        return condition

    def finish(self):
        print(f"{self.name}: {self.passed} passed, {len(self.failures)} failed")
        sys.exit(1 if self.failures else 0)


def arguments():
    if len(sys.argv) != 3:
        sys.exit(f"usage: {sys.argv[0]} BUILD_DIR SOURCE_DIR")
    return os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])


def run(command, **kwargs):
    """Runs a command; returns (exit code, stdout and stderr together)."""
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, **kwargs)
    return result.returncode, result.stdout


def cache_value(build_dir, name):
    with open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            m = re.match(rf"{re.escape(name)}:[A-Z]+=(.*)$", line.rstrip("\n"))
            if m:
                return m.group(1)
    return None


def png_size(path):
    """(width, height) from the IHDR chunk, or None for anything but a PNG."""
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def temporary_dir(prefix):
    path = tempfile.mkdtemp(prefix=prefix)
    return path, lambda: shutil.rmtree(path, ignore_errors=True)

#!/usr/bin/python3
"""The installer under Wine: a silent install puts both programs, their Start-menu
shortcuts and the Add/Remove Programs entry in place; the installed Gryphonet.exe starts
and shows its window; the silent uninstall (the entry's QuietUninstallString) leaves no
file, shortcut or registry key behind. And the portable archive holds exactly the two
programs as built.

Usage: installer_test.py --session DIR --readback readback.exe SETUP.exe PORTABLE.zip
       Gryphonet.exe GryphonetFirst.exe
"""

import filecmp
import json
import os
import re
import sys
import tempfile
import zipfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), "tests", "e2e", "windows"))
import wine_e2e as e2e  # noqa: E402
from wine_e2e import expect  # noqa: E402

KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Gryphonet"
INSTALL_DIR = ("Program Files", "Gryphonet")
MENU = ("ProgramData", "Microsoft", "Windows", "Start Menu", "Programs",
        "Кроссворд «Герб Грифоновых»")
SHORTCUTS = {
    "Кроссворд «Герб Грифоновых».lnk": "Gryphonet.exe",
    "Кроссворд «Герб Грифоновых» (первая редакция).lnk": "GryphonetFirst.exe",
}
PROGRAMS = ("Gryphonet.exe", "GryphonetFirst.exe")


def drive_c(s, *parts):
    return os.path.join(s.env["WINEPREFIX"], "drive_c", *parts)


def files_under(root):
    found = set()
    for top, _, names in os.walk(root):
        found.update(os.path.relpath(os.path.join(top, n), root) for n in names)
    return found


def registry(s, key):
    return json.loads(s.readback("--registry", key))


def windows_path(s, unix_path):
    rel = os.path.relpath(unix_path, drive_c(s))
    return "C:\\" + rel.replace("/", "\\")


def check_portable(archive, built):
    with zipfile.ZipFile(archive) as z:
        names = sorted(z.namelist())
        expect(names == sorted(PROGRAMS), f"the portable archive holds {names}")
        with tempfile.TemporaryDirectory() as out:
            z.extractall(out)
            for program in built:
                name = os.path.basename(program)
                expect(filecmp.cmp(os.path.join(out, name), program, shallow=False),
                       f"{name} in the archive differs from the one built")


def main(s):
    setup = s.program
    archive, *built = s.args.extra
    check_portable(archive, built)
    version = os.path.basename(setup).split("-")[1]

    # Shortcuts make no menu entries on the host.
    s.env["WINEDLLOVERRIDES"] += ";winemenubuilder.exe=d"
    expect(registry(s, KEY) is None, f"{KEY} exists before the install")
    before = files_under(drive_c(s))

    code, _, err = e2e.run_quietly(["wine", setup, "/S"], s.env, timeout=120)
    expect(code == 0, f"the silent install exited with {code}: {err[-500:]}")

    for program in (*PROGRAMS, "uninstall.exe"):
        expect(os.path.isfile(drive_c(s, *INSTALL_DIR, program)), f"{program} not installed")
    for program in built:
        name = os.path.basename(program)
        expect(filecmp.cmp(drive_c(s, *INSTALL_DIR, name), program, shallow=False),
               f"the installed {name} differs from the one built")
    for shortcut, target in SHORTCUTS.items():
        path = drive_c(s, *MENU, shortcut)
        expect(os.path.isfile(path), f"no Start-menu shortcut {shortcut!r}")
        link = open(path, "rb").read()
        expect(target.encode("utf-16-le") in link or target.encode() in link,
               f"the shortcut {shortcut!r} does not lead to {target}")

    entry = registry(s, KEY)
    expect(entry is not None, f"no {KEY} after the install")
    install_dir = windows_path(s, drive_c(s, *INSTALL_DIR))
    uninstaller = f'"{install_dir}\\uninstall.exe"'
    want = {
        "DisplayName": "Кроссворд «Герб Грифоновых»",
        "DisplayIcon": f'"{install_dir}\\Gryphonet.exe",0',
        "DisplayVersion": version,
        "Publisher": "The Gryphonet developers",
        "UninstallString": uninstaller,
        "QuietUninstallString": f"{uninstaller} /S",
    }
    wrong = {k: (entry.get(k), v) for k, v in want.items() if entry.get(k) != v}
    expect(not wrong, f"Add/Remove Programs entry (got, want): {wrong}")

    # The installed program starts and shows its window.
    s.start(program=drive_c(s, *INSTALL_DIR, "Gryphonet.exe"))
    s.wait_focus_on_cell(e2e.PROGRAM_TITLE, e2e.EDIT1)
    s.screenshot("installed", e2e.PROGRAM_TITLE)
    s.close_win32(e2e.PROGRAM_TITLE)
    expect(s.wait_exit() == 0, "the installed program's exit code")

    # The uninstaller copies itself away and returns at once; its copy does the work.
    quoted = re.fullmatch(r'"([^"]+)"\s*(.*)', entry["QuietUninstallString"])
    expect(quoted is not None, f"QuietUninstallString {entry['QuietUninstallString']!r}")
    code, _, err = e2e.run_quietly(["wine", quoted[1], *quoted[2].split()], s.env, timeout=60)
    expect(code == 0, f"the silent uninstall exited with {code}: {err[-500:]}")
    s.wait_for(lambda: not os.path.exists(drive_c(s, *INSTALL_DIR)), "the install folder gone",
               timeout=30)
    s.wait_for(lambda: registry(s, KEY) is None, f"{KEY} gone", timeout=10)
    expect(not os.path.exists(drive_c(s, *MENU)), "the Start-menu folder is still there")
    # The uninstaller ran from a copy in the temporary folder, which it leaves to be
    # deleted at the next start of the system: what a restart does here.
    s.wait_for(lambda: not json.loads(s.readback("--exe", "Un.exe"))["windows"],
               "the uninstaller's end", timeout=30)
    code, _, err = e2e.run_quietly(["wineboot", "-r"], s.env, timeout=60)
    expect(code == 0, f"wineboot -r exited with {code}: {err[-500:]}")
    left = sorted(files_under(drive_c(s)) - before)
    expect(not left, f"the uninstall left {left}")


if __name__ == "__main__":
    e2e.run(main)

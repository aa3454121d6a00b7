#!/usr/bin/python3
"""The installer under Wine, on the machine of the session's prefix (win64: the x64
programs, win32: the x86 ones). Silently for all users, with the desktop shortcut asked
for: both programs, their Start-menu and desktop shortcuts and the Add/Remove Programs
entry with its size are in place, and the installed Gryphonet.exe starts. Silently for
the current user alone: the same under the user's own folders and HKCU. Each silent
uninstall (the entry's QuietUninstallString) leaves no file, folder, shortcut or registry
key behind, in Program Files, the Start menu, the registry or Temp. With INSTALLER_PAGES=1
in the environment, also through its pages as a user clicks them (INSTALLER_PAGES=only:
that alone), each page's texts read back, shot and drawn as letters whatever the locale,
and the crossword started from the last page by the shell. And the
portable archive holds exactly the programs as built, each machine's in its folder.

Usage: installer_test.py --session DIR --readback readback.exe SETUP.exe
       PORTABLE.zip x64/Gryphonet.exe x64/GryphonetFirst.exe x86/Gryphonet.exe
       x86/GryphonetFirst.exe
"""

import filecmp
import json
import os
import pwd
import re
import sys
import tempfile
import zipfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), "tests", "e2e", "windows"))
import letters  # noqa: E402  what draws as boxes
import wine_e2e as e2e  # noqa: E402
from wine_e2e import expect  # noqa: E402

# The welcome and finish pages' picture, as built into the installer.
WIZARD = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(
    __file__)))), "assets", "installer-wizard.bmp")
ENTRY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Gryphonet"
PRODUCT = "Кроссворд «Герб Грифоновых»"
PUBLISHER = "Разработчики Gryphonet"
SETUP_TITLE = "Установка кроссворда «Герб Грифоновых»"
UNINSTALL_TITLE = "Удаление кроссворда «Герб Грифоновых»"
SHORTCUTS = {
    f"{PRODUCT}.lnk": "Gryphonet.exe",
    f"{PRODUCT} (первая редакция).lnk": "GryphonetFirst.exe",
}
PROGRAMS = ("Gryphonet.exe", "GryphonetFirst.exe")
MENU = ("Microsoft", "Windows", "Start Menu", "Programs", PRODUCT)
# Where each kind of install puts things, under drive_c: the programs, the Start menu
# folder, the desktop, and the registry hive of the entry.
MODES = {
    "AllUsers": {"programs": ("Program Files", "Gryphonet"),
                 "menu": ("ProgramData", *MENU),
                 "desktop": ("users", "Public", "Desktop"),
                 "hive": "HKLM"},
    "CurrentUser": {"programs": ("users", "{user}", "AppData", "Local", "Programs",
                                 "Gryphonet"),
                    "menu": ("users", "{user}", "AppData", "Roaming", *MENU),
                    "desktop": ("users", "{user}", "Desktop"),
                    "hive": "HKCU"},
}


def drive_c(s, *parts):
    user = pwd.getpwuid(os.getuid()).pw_name  # Wine's user is the Unix one
    return os.path.join(s.env["WINEPREFIX"], "drive_c", *(p.format(user=user) for p in parts))


def paths_under(root):
    """Every file and folder under root."""
    found = set()
    for top, folders, names in os.walk(root):
        found.update(os.path.relpath(os.path.join(top, n), root) for n in folders + names)
    return found


def registry(s, key):
    return json.loads(s.readback("--registry", key))


def windows_path(s, unix_path):
    rel = os.path.relpath(unix_path, drive_c(s))
    return "C:\\" + rel.replace("/", "\\")


def check_portable(archive, built):
    """built: {name in the archive: the program built}."""
    with zipfile.ZipFile(archive) as z:
        names = sorted(z.namelist())
        expect(names == sorted(built), f"the portable archive holds {names}")
        with tempfile.TemporaryDirectory() as out:
            z.extractall(out)
            for name, program in built.items():
                expect(filecmp.cmp(os.path.join(out, name), program, shallow=False),
                       f"{name} in the archive differs from the one built")


def check_installed(s, mode, built, desktop):
    """The programs, shortcuts and entry of a finished install; returns the entry."""
    where = MODES[mode]
    for program in (*PROGRAMS, "uninstall.exe"):
        expect(os.path.isfile(drive_c(s, *where["programs"], program)),
               f"{program} not installed for {mode}")
    for program in built:
        name = os.path.basename(program)
        expect(filecmp.cmp(drive_c(s, *where["programs"], name), program, shallow=False),
               f"the installed {name} differs from the one built for this machine")
    shortcuts = [(where["menu"], name, target) for name, target in SHORTCUTS.items()]
    desktop_link = (where["desktop"], f"{PRODUCT}.lnk", "Gryphonet.exe")
    if desktop:
        shortcuts.append(desktop_link)
    else:
        expect(not os.path.exists(drive_c(s, *desktop_link[0], desktop_link[1])),
               "a desktop shortcut nobody asked for")
    for folder, name, target in shortcuts:
        path = drive_c(s, *folder, name)
        expect(os.path.isfile(path), f"no shortcut {name!r} in {'/'.join(folder)}")
        link = open(path, "rb").read()
        expect(target.encode("utf-16-le") in link or target.encode() in link,
               f"the shortcut {name!r} does not lead to {target}")

    key = f"{where['hive']}\\{ENTRY}"
    entry = registry(s, key)
    expect(entry is not None, f"no {key} after the install")
    install_dir = windows_path(s, drive_c(s, *where["programs"]))
    uninstaller = f'"{install_dir}\\uninstall.exe" /{mode}'
    want = {
        "DisplayName": PRODUCT,
        "DisplayIcon": f'"{install_dir}\\Gryphonet.exe",0',
        "DisplayVersion": s.version,
        "Publisher": PUBLISHER,
        "InstallLocation": install_dir,
        "UninstallString": uninstaller,
        "QuietUninstallString": f"{uninstaller} /S",
        "NoModify": 1,
        "NoRepair": 1,
    }
    wrong = {k: (entry.get(k), v) for k, v in want.items() if entry.get(k) != v}
    expect(not wrong, f"Add/Remove Programs entry (got, want): {wrong}")
    size = sum(os.path.getsize(drive_c(s, *where["programs"], p))
               for p in (*PROGRAMS, "uninstall.exe")) / 1024
    expect(isinstance(entry.get("EstimatedSize"), int)
           and abs(entry["EstimatedSize"] - size) <= 4,
           f"EstimatedSize {entry.get('EstimatedSize')} KiB, the files take {size:.0f} KiB")
    return entry


def uninstall(s, mode, entry, before):
    """Runs the entry's QuietUninstallString and checks that nothing of ours is left."""
    where = MODES[mode]
    quoted = re.fullmatch(r'"([^"]+)"\s*(.*)', entry["QuietUninstallString"])
    expect(quoted is not None, f"QuietUninstallString {entry['QuietUninstallString']!r}")
    # The uninstaller copies itself away and returns at once; its copy does the work.
    code, _, err = e2e.run_quietly(["wine", quoted[1], *quoted[2].split()], s.env, timeout=60)
    expect(code == 0, f"the silent uninstall exited with {code}: {err[-500:]}")
    s.wait_for(lambda: not os.path.exists(drive_c(s, *where["programs"])),
               "the install folder gone", timeout=30)
    key = f"{where['hive']}\\{ENTRY}"
    s.wait_for(lambda: registry(s, key) is None, f"{key} gone", timeout=10)
    expect(not os.path.exists(drive_c(s, *where["menu"])), "the Start-menu folder is still there")
    s.wait_for(lambda: not json.loads(s.readback("--exe", "Un.exe"))["windows"],
               "the uninstaller's end", timeout=30)
    # The copy in Temp and its folder are deleted at the next start of the system:
    # what a restart of the prefix does here.
    code, _, err = e2e.run_quietly(["wineboot", "-r"], s.env, timeout=60)
    expect(code == 0, f"wineboot -r exited with {code}: {err[-500:]}")
    left = sorted(paths_under(drive_c(s)) - before)
    expect(not left, f"the uninstall for {mode} left {left}")


def silent_round(s, mode, built, desktop):
    before = paths_under(drive_c(s))
    argv = ["wine", s.program, "/S", f"/{mode}"] + (["/DesktopShortcut"] if desktop else [])
    code, _, err = e2e.run_quietly(argv, s.env, timeout=120)
    expect(code == 0, f"the silent install for {mode} exited with {code}: {err[-500:]}")
    entry = check_installed(s, mode, built, desktop)
    if mode == "AllUsers":
        # The installed program starts and shows its window.
        s.start(program=drive_c(s, *MODES[mode]["programs"], "Gryphonet.exe"))
        s.wait_focus_on_cell(e2e.PROGRAM_TITLE, e2e.EDIT1)
        s.screenshot("installed", e2e.PROGRAM_TITLE)
        s.close_win32(e2e.PROGRAM_TITLE)
        expect(s.wait_exit() == 0, "the installed program's exit code")
    uninstall(s, mode, entry, before)


def texts(window):
    return [c["text"] for c in window["controls"] if c["visible"] and c["text"]]


def page(s, title, shot, want):
    """Waits for the page whose texts hold every one of want; shoots it, and checks that
    every text on it is drawn as letters, in no stock quotes, with no stock line; returns
    it."""
    def shown():
        hits = [w for w in s.windows() if w["visible"] and w["caption"].strip() == title]
        return hits and all(any(t in text for text in texts(hits[0])) for t in want) and hits[0]
    window = s.wait_for(shown, f"the page with {want}", timeout=30,
                        explain=lambda: [texts(w) for w in s.windows() if w["visible"]])
    picture = s.screenshot(f"{s.locale}-{shot}", window["caption"])
    for text in texts(window):
        expect("Nullsoft" not in text, f"the page {shot} reads {text!r}")
        expect('"' not in text, f"the page {shot} quotes in \"…\": {text!r}")
    faults = letters.faults(s, window["caption"], picture)
    expect(not faults, f"the page {shot} under {s.env['LANG']}: " + "; ".join(faults))
    print(f"page {shot}: {texts(window)}")
    s.last_shot = picture
    return window


def shows_our_picture(s, window, shot):
    """The page shows our picture, pixel for pixel, where NSIS's stock one would be."""
    hits = [c for c in window["controls"] if c["visible"]
            and (c["client"]["width"], c["client"]["height"]) == (164, 314)]
    expect(len(hits) == 1, f"{len(hits)} pictures of 164 x 314 on the page {shot}")
    _, _, shown = letters.pixels(s.last_shot)
    _, _, ours = letters.pixels(WIZARD)
    x0 = hits[0]["client"]["x"] - window["frame"]["x"]
    y0 = hits[0]["client"]["y"] - window["frame"]["y"]
    differ = sum(shown[y0 + y][x0 + x] != ours[y][x] for y in range(314) for x in range(164))
    expect(differ == 0, f"{differ} pixels of the picture on the page {shot} are not ours")


def press(s, window, control_id):
    hits = [c for c in window["controls"] if c["id"] == control_id and c["visible"]]
    expect(hits, f"no button {control_id} on {window['caption']!r}")
    s.click_control(hits[-1])


def checkbox(window, text):
    hits = [c for c in window["controls"] if c["class"].lower() == "button" and text in c["text"]]
    expect(len(hits) == 1, f"{len(hits)} check boxes {text!r}")
    return hits[0]


NEXT = 1  # the wizard's button Next, Install or Finish


def pages_round(s, built):
    """Through the installer's and the uninstaller's pages, as a user clicks them: all
    users, the desktop shortcut ticked, the program started from the last page."""
    before = paths_under(drive_c(s))
    setup = s.program
    s.start(program=setup, wait_title=SETUP_TITLE)
    w = page(s, SETUP_TITLE, "welcome", ["Установка кроссворда «Герб Грифоновых»",
                                         "Программа установит на этот компьютер кроссворд"])
    shows_our_picture(s, w, "welcome")
    press(s, w, NEXT)
    w = page(s, SETUP_TITLE, "mode", ["для кого установить кроссворд", "для всех пользователей"])
    press(s, w, NEXT)
    w = page(s, SETUP_TITLE, "folder", ["Выберите папку для установки кроссворда",
                                        "Программа установит кроссворд «Герб Грифоновых» в эту",
                                        "нажмите кнопку «Обзор...»", "О&бзор..."])
    # The sizes with a decimal comma: what the programs take, what the drive has.
    sizes = [t for t in texts(w) if t.startswith(("Требуется на диске: ", "Доступно на диске: "))]
    expect(len(sizes) == 2 and all(re.fullmatch(r"[^:]+: \d+,\d [МГ]байт", t) for t in sizes),
           f"the folder page's sizes: {sizes}")
    press(s, w, NEXT)
    w = page(s, SETUP_TITLE, "finish", ["Установка кроссворда «Герб Грифоновых» завершена",
                                        "Запустить кроссворд"])
    run, desktop = checkbox(w, "Запустить кроссворд"), checkbox(w, "ярлык на рабочем столе")
    expect(run["checked"] and not desktop["checked"],
           f"on the last page Run is {run['checked']}, the desktop shortcut {desktop['checked']}")
    s.click_control(desktop, dx=8)
    w = page(s, SETUP_TITLE, "finish-ticked", ["Запустить кроссворд"])
    shows_our_picture(s, w, "finish")
    expect(checkbox(w, "ярлык на рабочем столе")["checked"], "the desktop shortcut not ticked")
    setup_elevated = w["elevated"]
    press(s, w, NEXT)
    # Finish starts the crossword through the desktop's shell, explorer.exe, which on
    # Windows hands the start to the shell already running as the user, unelevated. Wine's
    # explorer.exe starts it itself, with the installer's elevated token: what Wine shows
    # is who started it, and both elevations are logged.
    s.exe = "Gryphonet.exe"
    game = s.wait_for(lambda: [w for w in s.windows() if w["caption"] == e2e.PROGRAM_TITLE],
                      "the crossword started from the last page", timeout=30)[0]
    print(f"the installer elevated: {setup_elevated}; the crossword it started: "
          f"elevated {game['elevated']}, started by {game['parent']!r}")
    expect(game["parent"].lower() == "explorer.exe",
           f"the crossword was started by {game['parent']!r}, not by the shell")
    s.wait_focus_on_cell(e2e.PROGRAM_TITLE, e2e.EDIT1)
    s.close_win32(e2e.PROGRAM_TITLE)
    entry = check_installed(s, "AllUsers", built, desktop=True)

    uninstaller = re.fullmatch(r'"([^"]+)"\s*(.*)', entry["UninstallString"])
    s.start(program=uninstaller[1], wait_title=None)
    s.exe = "Un.exe"
    w = page(s, UNINSTALL_TITLE, "uninstall-confirm",
             ["Удаление кроссворда «Герб Грифоновых» с компьютера",
              "Кроссворд «Герб Грифоновых» будет удалён с этого компьютера"])
    press(s, w, NEXT)
    w = page(s, UNINSTALL_TITLE, "uninstall-finish",
             ["Удаление кроссворда «Герб Грифоновых» завершено",
              "Кроссворд «Герб Грифоновых» удалён с этого компьютера"])
    shows_our_picture(s, w, "uninstall-finish")
    press(s, w, NEXT)
    s.wait_for(lambda: not s.windows(), "the uninstaller's end", timeout=30)
    code, _, err = e2e.run_quietly(["wineboot", "-r"], s.env, timeout=60)
    expect(code == 0, f"wineboot -r exited with {code}: {err[-500:]}")
    left = sorted(paths_under(drive_c(s)) - before)
    expect(not left, f"the uninstall through its pages left {left}")


def main(s):
    archive, x64_gryphonet, x64_first, x86_gryphonet, x86_first = s.args.extra
    check_portable(archive, {"x64/Gryphonet.exe": x64_gryphonet,
                             "x64/GryphonetFirst.exe": x64_first,
                             "x86/Gryphonet.exe": x86_gryphonet,
                             "x86/GryphonetFirst.exe": x86_first})
    s.version = os.path.basename(s.program).split("-")[1]
    win32 = s.env.get("WINEARCH") == "win32"
    built = (x86_gryphonet, x86_first) if win32 else (x64_gryphonet, x64_first)

    # Shortcuts make no menu entries on the host.
    s.env["WINEDLLOVERRIDES"] += ";winemenubuilder.exe=d"
    for mode in MODES:
        expect(registry(s, f"{MODES[mode]['hive']}\\{ENTRY}") is None,
               f"an entry for {mode} before the install")
    s.locale = s.env["LANG"].split(".")[0]
    rounds = os.environ.get("INSTALLER_PAGES")
    if rounds != "only":
        silent_round(s, "AllUsers", built, desktop=True)
        silent_round(s, "CurrentUser", built, desktop=False)
    if rounds in ("1", "only"):
        pages_round(s, built)


if __name__ == "__main__":
    e2e.run(main)

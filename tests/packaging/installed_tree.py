#!/usr/bin/python3
"""Installs the build into a temporary DESTDIR with prefix /usr and checks the desktop
integration there: both menu entries pass desktop-file-validate, both AppStream files
pass `appstreamcli validate --no-net --pedantic`, each names files that really are
installed, every theme icon has the size its folder states, each command has its manual
page in English and Russian, the changelog's newest entry is this release, and the
licence notices are present.

    /usr/bin/python3 installed_tree.py BUILD_DIR SOURCE_DIR
"""

import configparser
import email.utils
import gzip
import os
import re
import stat
import subprocess
import xml.etree.ElementTree as ET

from packaging_checks import (
    APP_ID, CHANGELOG, COMMANDS, DOC_DIR, EXPECTED_FILES, GAMES_DIR, ICON_SIZES,
    MANUAL_LANGUAGES, PROGRAMS, SCALABLE_ICON, Checks, arguments, cache_value,
    command_file, desktop_file, icon_file, manual_page, metainfo_file, png_size, run,
    temporary_dir)

XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"

# The one pedantic finding of appstreamcli that stays: the component IDs are the
# desktop IDs the programs announce to the desktop, which have capitals.
ACCEPTED_PEDANTIC = ("cid-contains-uppercase-letter",)


def validator_complaints(output, markers):
    """The lines of a validator's output that report one of `markers`."""
    return [line for line in output.splitlines() if any(m in line for m in markers)]


def check_desktop_entry(checks, root, program):
    path = os.path.join(root, desktop_file(program))
    code, output = run(["desktop-file-validate", path])
    checks.expect(code == 0 and not validator_complaints(output, ("error:", "warning:")),
                  f"desktop-file-validate {desktop_file(program)}:\n{output}")

    entry = configparser.ConfigParser(interpolation=None, strict=True)
    entry.optionxform = str  # keys are case-sensitive
    entry.read(path, encoding="utf-8")
    fields = entry["Desktop Entry"]
    binary = os.path.join(root, GAMES_DIR, fields.get("Exec", "").split(" ")[0])
    checks.expect(fields.get("Exec") == COMMANDS[program] and os.path.isfile(binary)
                  and os.stat(binary).st_mode & stat.S_IXOTH,
                  f"{desktop_file(program)}: Exec={fields.get('Exec')},"
                  f" not {command_file(program)}")
    # The program gives itself its name, whatever the command: its X window class.
    checks.expect(fields.get("StartupWMClass") == program,
                  f"{desktop_file(program)}: StartupWMClass={fields.get('StartupWMClass')}")
    checks.expect(fields.get("Icon") == APP_ID,
                  f"{desktop_file(program)}: Icon={fields.get('Icon')}, the theme icon is {APP_ID}")
    checks.expect(fields.get("Name[ru]", "").startswith("Кроссворд «Герб Грифоновых»")
                  and fields.get("Name", "").startswith("Gryphonet"),
                  f"{desktop_file(program)}: Name={fields.get('Name')!r},"
                  f" Name[ru]={fields.get('Name[ru]')!r}")


def check_metainfo(checks, root, program, version):
    """Validates the program's AppStream file; returns the date of its newest release."""
    path = os.path.join(root, metainfo_file(program))
    for options in (["--no-net"], ["--no-net", "--pedantic"]):
        code, output = run(["appstreamcli", "validate", *options, "--no-color", path])
        findings = [line for line in validator_complaints(output, ("E:", "W:", "I:", "P:"))
                    if not (line.startswith("P:") and any(t in line for t in ACCEPTED_PEDANTIC))]
        checks.expect(code == 0 and not findings,
                      f"appstreamcli validate {' '.join(options)}"
                      f" {metainfo_file(program)}:\n{output}")

    component = ET.parse(path).getroot()
    checks.expect(component.findtext("id") == f"org.gryphonet.{program}",
                  f"{metainfo_file(program)}: id {component.findtext('id')}")
    launchable = component.findtext("launchable[@type='desktop-id']") or ""
    checks.expect(os.path.isfile(os.path.join(root, "usr/share/applications", launchable)),
                  f"{metainfo_file(program)}: launchable {launchable!r} is not installed")
    binary = component.findtext("provides/binary") or ""
    checks.expect(binary == COMMANDS[program]
                  and os.path.isfile(os.path.join(root, GAMES_DIR, binary)),
                  f"{metainfo_file(program)}: provides binary {binary!r},"
                  f" not {command_file(program)}")
    for tag in ("name", "summary"):
        langs = {e.get(XML_LANG) for e in component.findall(tag)}
        checks.expect(langs == {None, "ru"}, f"{metainfo_file(program)}: <{tag}> in {langs}")
    paragraphs = {p.get(XML_LANG) for p in component.findall("description/p")}
    checks.expect(paragraphs == {None, "ru"},
                  f"{metainfo_file(program)}: description paragraphs in {paragraphs}")
    releases = [r.get("version") for r in component.findall("releases/release")]
    checks.expect(releases[:1] == [version],
                  f"{metainfo_file(program)}: newest release {releases[:1]}, the project is {version}")
    newest = component.find("releases/release")
    return newest.get("date") if newest is not None else None


def check_icons(checks, root, source_dir):
    # Every size make-icons.sh renders into the tree is installed, and no other.
    rendered = os.path.join(source_dir, "packaging/icons/hicolor")
    in_tree = sorted(int(d.split("x")[0]) for d in os.listdir(rendered)
                     if os.path.isfile(os.path.join(rendered, d, "apps", f"{APP_ID}.png")))
    checks.expect(in_tree == ICON_SIZES, f"packaging/icons/hicolor holds sizes {in_tree},"
                                         f" the theme gets {ICON_SIZES}")
    for size in ICON_SIZES:
        path = os.path.join(root, icon_file(size))
        got = png_size(path) if os.path.isfile(path) else "missing"
        checks.expect(got == (size, size), f"{icon_file(size)}: {got}, wanted {size}x{size}")
    svg = ET.parse(os.path.join(root, SCALABLE_ICON)).getroot()
    view_box = (svg.get("viewBox") or "").split()
    checks.expect(len(view_box) == 4 and view_box[2] == view_box[3],
                  f"{SCALABLE_ICON}: viewBox {svg.get('viewBox')} is not square")


def check_manual_pages(checks, root, program):
    """Each page is indexed under its command, renders without a warning, and the Russian
    one describes the program in Russian."""
    for language in MANUAL_LANGUAGES:
        page = os.path.join(root, manual_page(program, language))
        code, whatis = run(["lexgrog", page])
        checks.expect(code == 0 and f": \"{COMMANDS[program]} - " in whatis,
                      f"{manual_page(program, language)}: whatis entry {whatis.strip()!r}")
        if language == "ru":
            checks.expect(re.search("[а-яА-Я]{4}", whatis.split(" - ", 1)[-1]) is not None,
                          f"{manual_page(program, language)}: the summary is not Russian:"
                          f" {whatis!r}")
        # The typesetter's warnings alone (on stderr), as lintian asks for them.
        result = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                env=dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80"))
        checks.expect(result.returncode == 0 and not result.stderr.strip(),
                      f"man --warnings {manual_page(program, language)}:\n{result.stderr}")


def check_changelog(checks, root, version, release_date):
    """The newest entry of the changelog is the project's version, of the day the AppStream
    files give for that release."""
    changelog = os.path.join(root, CHANGELOG)
    with gzip.open(changelog, "rb") as packed, open(changelog[:-3], "wb") as plain:
        plain.write(packed.read())
    code, output = run(["dpkg-parsechangelog", "-l", changelog[:-3]])
    os.remove(changelog[:-3])
    fields = dict(re.findall(r"^(Version|Date): (.*)$", output, re.M))
    day = email.utils.parsedate_to_datetime(fields["Date"]).date() if "Date" in fields else None
    checks.expect(code == 0 and fields.get("Version") == version
                  and str(day) == release_date,
                  f"{CHANGELOG}: newest entry {fields}, the release is {version} of {release_date}"
                  f"\n{output}")


def check_notices(checks, root, build_dir):
    font = cache_value(build_dir, "GRYPHONET_SANS_FONT")
    code, owner = run(["dpkg-query", "-S", font])
    package = owner.split(":")[0]
    notice = os.path.join(root, DOC_DIR, f"{package}.copyright")
    system_notice = f"/usr/share/doc/{package}/copyright"
    checks.expect(code == 0 and os.path.isfile(notice) and
                  open(notice, "rb").read() == open(system_notice, "rb").read(),
                  f"{DOC_DIR}: no copy of {system_notice}, the notice of the embedded {font}")
    statement = open(os.path.join(root, DOC_DIR, "copyright"), encoding="utf-8").read()
    checks.expect(os.path.basename(font) in statement and f"{package}.copyright" in statement,
                  f"{DOC_DIR}/copyright does not name the embedded font and its notice")


def main():
    build_dir, source_dir = arguments()
    checks = Checks("installed tree")
    destdir, cleanup = temporary_dir("gryphonet-install-")
    try:
        code, output = run(["cmake", "--install", build_dir, "--prefix", "/usr"],
                           env=dict(os.environ, DESTDIR=destdir))
        if not checks.expect(code == 0, f"cmake --install failed:\n{output}"):
            checks.finish()
        for path in EXPECTED_FILES:
            checks.expect(os.path.isfile(os.path.join(destdir, path)), f"{path} is not installed")
        version = cache_value(build_dir, "CMAKE_PROJECT_VERSION")
        release_dates = set()
        for program in PROGRAMS:
            check_desktop_entry(checks, destdir, program)
            release_dates.add(check_metainfo(checks, destdir, program, version))
            check_manual_pages(checks, destdir, program)
        checks.expect(len(release_dates) == 1,
                      f"the AppStream files date the release {release_dates}")
        check_changelog(checks, destdir, version, min(release_dates, key=str))
        check_icons(checks, destdir, source_dir)
        check_notices(checks, destdir, build_dir)
    finally:
        cleanup()
    checks.finish()


if __name__ == "__main__":
    main()

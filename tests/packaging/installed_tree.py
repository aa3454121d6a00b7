#!/usr/bin/python3
"""Installs the build into a temporary DESTDIR with prefix /usr and checks the desktop
integration there: both menu entries pass desktop-file-validate, both AppStream files
pass `appstreamcli validate --no-net`, each names files that really are installed, every
theme icon has the size its folder states, and the licence notices are present.

    /usr/bin/python3 installed_tree.py BUILD_DIR SOURCE_DIR
"""

import configparser
import os
import stat
import xml.etree.ElementTree as ET

from packaging_checks import (
    APP_ID, DOC_DIR, EXPECTED_FILES, ICON_SIZES, PROGRAMS, SCALABLE_ICON, Checks,
    arguments, cache_value, desktop_file, icon_file, metainfo_file, png_size, run,
    temporary_dir)

XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"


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
    binary = os.path.join(root, "usr/bin", fields.get("Exec", "").split(" ")[0])
    checks.expect(os.path.isfile(binary) and os.stat(binary).st_mode & stat.S_IXOTH,
                  f"{desktop_file(program)}: Exec={fields.get('Exec')} is no installed program")
    checks.expect(fields.get("Icon") == APP_ID,
                  f"{desktop_file(program)}: Icon={fields.get('Icon')}, the theme icon is {APP_ID}")
    checks.expect(fields.get("Name[ru]", "").startswith("Кроссворд «Герб Грифоновых»")
                  and fields.get("Name", "").startswith("Gryphonet"),
                  f"{desktop_file(program)}: Name={fields.get('Name')!r},"
                  f" Name[ru]={fields.get('Name[ru]')!r}")


def check_metainfo(checks, root, program, version):
    path = os.path.join(root, metainfo_file(program))
    code, output = run(["appstreamcli", "validate", "--no-net", "--no-color", path])
    checks.expect(code == 0 and not validator_complaints(output, ("E:", "W:")),
                  f"appstreamcli validate {metainfo_file(program)}:\n{output}")

    component = ET.parse(path).getroot()
    checks.expect(component.findtext("id") == f"org.gryphonet.{program}",
                  f"{metainfo_file(program)}: id {component.findtext('id')}")
    launchable = component.findtext("launchable[@type='desktop-id']") or ""
    checks.expect(os.path.isfile(os.path.join(root, "usr/share/applications", launchable)),
                  f"{metainfo_file(program)}: launchable {launchable!r} is not installed")
    binary = component.findtext("provides/binary") or ""
    checks.expect(os.path.isfile(os.path.join(root, "usr/bin", binary)),
                  f"{metainfo_file(program)}: provides binary {binary!r} is not installed")
    for tag in ("name", "summary"):
        langs = {e.get(XML_LANG) for e in component.findall(tag)}
        checks.expect(langs == {None, "ru"}, f"{metainfo_file(program)}: <{tag}> in {langs}")
    paragraphs = {p.get(XML_LANG) for p in component.findall("description/p")}
    checks.expect(paragraphs == {None, "ru"},
                  f"{metainfo_file(program)}: description paragraphs in {paragraphs}")
    releases = [r.get("version") for r in component.findall("releases/release")]
    checks.expect(releases[:1] == [version],
                  f"{metainfo_file(program)}: newest release {releases[:1]}, the project is {version}")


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
        for program in PROGRAMS:
            check_desktop_entry(checks, destdir, program)
            check_metainfo(checks, destdir, program, version)
        check_icons(checks, destdir, source_dir)
        check_notices(checks, destdir, build_dir)
    finally:
        cleanup()
    checks.finish()


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Builds the Debian package with CPack into a temporary folder and checks it: it holds
both programs with their menu entries, icons, AppStream files, manual pages and
changelog; lintian finds nothing in it, not even its informational and pedantic tags;
its control fields are right and its Depends line was computed from the programs'
libraries; and each program, unpacked from it, starts and keeps running until it is
stopped.

    /usr/bin/python3 debian_package.py BUILD_DIR SOURCE_DIR
"""

import glob
import os
import re
import signal
import subprocess
import time

from packaging_checks import (
    EXPECTED_FILES, PROGRAMS, Checks, arguments, cache_value, command_file, run,
    temporary_dir)

RUN_FOR = 1.0  # seconds each unpacked program must stay up


def package_contents(checks, deb):
    code, listing = run(["dpkg-deb", "--contents", deb])
    checks.expect(code == 0, f"dpkg-deb --contents failed:\n{listing}")
    # "-rwxr-xr-x root/root 123 2026-01-01 00:00 ./usr/bin/Gryphonet"
    paths = {line.split(None, 5)[5].removeprefix("./") for line in listing.splitlines()
             if len(line.split(None, 5)) == 6}
    for path in EXPECTED_FILES:
        checks.expect(path in paths, f"the package does not hold {path}")


def lintian_tags(checks, deb):
    """Debian's own check of the package, every tag shown: errors, warnings, the
    informational ones (hardening-no-bindnow is one) and the pedantic ones."""
    code, output = run(["lintian", "--display-info", "--pedantic", deb])
    # "E: gryphonet: no-changelog usr/share/doc/gryphonet/changelog.gz (native package)"
    tags = [line for line in output.splitlines() if re.match(r"[EWIPX]: ", line)]
    checks.expect(code == 0 and not tags, "lintian on the package:\n" + "\n".join(tags or [output]))


def control_fields(checks, deb, version):
    fields = {}
    for name in ("Package", "Version", "Section", "Architecture", "Maintainer", "Depends",
                 "Description"):
        code, value = run(["dpkg-deb", "-f", deb, name])
        fields[name] = value.strip() if code == 0 else ""
    checks.expect(fields["Package"] == "gryphonet", f"Package: {fields['Package']}")
    checks.expect(fields["Version"] == version,
                  f"Version: {fields['Version']}, the project is {version}")
    checks.expect(fields["Section"] == "games", f"Section: {fields['Section']}")
    code, arch = run(["dpkg", "--print-architecture"])
    checks.expect(fields["Architecture"] == arch.strip(), f"Architecture: {fields['Architecture']}")
    checks.expect(re.search(r"<[^@>\s]+@[^>\s]+>", fields["Maintainer"]) is not None,
                  f"Maintainer: {fields['Maintainer']!r} has no mail address")
    checks.expect(len(fields["Description"].splitlines()) > 1,
                  f"Description: {fields['Description']!r} has no long description")
    # dpkg-shlibdeps writes each library package with the version the binaries need.
    depends = {d.split()[0]: d for d in re.split(r",\s*", fields["Depends"]) if d}
    for library in ("libqt6widgets6", "libqt6gui6", "libqt6core6", "libc6", "libstdc++6"):
        checks.expect(re.fullmatch(rf"{re.escape(library)} \(>= [^)]+\)", depends.get(library, "")),
                      f"Depends: {fields['Depends']!r} lacks a computed {library} (>= ...)")


def start_unpacked(checks, root, program):
    binary = os.path.join(root, command_file(program))
    code, dynamic = run(["readelf", "--dynamic", binary])
    checks.expect(code == 0 and "RPATH" not in dynamic and "RUNPATH" not in dynamic,
                  f"{program}: the packaged binary carries a library path")
    home, cleanup = temporary_dir(f"gryphonet-{program}-home-")
    try:
        runtime = os.path.join(home, "runtime")
        os.mkdir(runtime, 0o700)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", DBUS_SESSION_BUS_ADDRESS="disabled:",
                   HOME=home, XDG_RUNTIME_DIR=runtime)
        env.pop("DISPLAY", None)
        process = subprocess.Popen([binary], cwd=home, env=env, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT)
        time.sleep(RUN_FOR)
        alive = process.poll() is None
        if alive:
            process.send_signal(signal.SIGTERM)
        try:
            output, _ = process.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            output, _ = process.communicate()
        text = output.decode("utf-8", "replace")
        checks.expect(alive, f"{program} from the package ended by itself within {RUN_FOR} s"
                             f" (exit {process.returncode}):\n{text}")
        checks.expect(not alive or process.returncode == -signal.SIGTERM,
                      f"{program} from the package did not end by SIGTERM but with"
                      f" {process.returncode}:\n{text}")
    finally:
        cleanup()


def main():
    build_dir, _source_dir = arguments()
    checks = Checks("Debian package")
    version = cache_value(build_dir, "CMAKE_PROJECT_VERSION")
    work, cleanup = temporary_dir("gryphonet-deb-")
    try:
        code, output = run(["cpack", "-G", "DEB", "--config",
                            os.path.join(build_dir, "CPackConfig.cmake"), "-B", work])
        debs = glob.glob(os.path.join(work, "*.deb"))
        if not checks.expect(code == 0 and len(debs) == 1,
                             f"cpack -G DEB made {debs}:\n{output}"):
            checks.finish()
        deb = debs[0]
        checks.expect(os.path.basename(deb).startswith(f"gryphonet_{version}_"),
                      f"package file name {os.path.basename(deb)}")
        package_contents(checks, deb)
        lintian_tags(checks, deb)
        control_fields(checks, deb, version)
        root = os.path.join(work, "root")
        code, output = run(["dpkg-deb", "-x", deb, root])
        if checks.expect(code == 0, f"dpkg-deb -x failed:\n{output}"):
            for program in PROGRAMS:
                start_unpacked(checks, root, program)
    finally:
        cleanup()
    checks.finish()


if __name__ == "__main__":
    main()

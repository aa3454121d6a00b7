#!/usr/bin/python3
"""Reads the version information of Windows programs and installers (every VERSIONINFO
resource, through wrestool from Debian's icoutils) and checks that each file names the
same company, product and copyright, in Russian in its Russian string table (0419) and
in English in its English one (0409), and the project's version.

Usage: check-version-info.py --version 1.0.0 --ru COMPANY PRODUCT COPYRIGHT
       --en COMPANY PRODUCT COPYRIGHT FILE.exe...
"""
import argparse
import re
import struct
import subprocess
import sys

IDENTITY = ("CompanyName", "ProductName", "LegalCopyright")


def blocks(data, offset, end):
    """(key, value bytes, type, children start, block end) of each block in data[offset:end]."""
    while offset + 6 <= end:
        length, value_length, kind = struct.unpack_from("<HHH", data, offset)
        if length == 0:
            break
        key_end = offset + 6
        while data[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = data[offset + 6:key_end].decode("utf-16-le")
        value_start = (key_end + 2 + 3) & ~3
        value_size = value_length * 2 if kind == 1 else value_length
        children = (value_start + value_size + 3) & ~3
        yield key, data[value_start:value_start + value_size], kind, children, offset + length
        offset = (offset + length + 3) & ~3


def string_tables(resource):
    """{language: {name: text}} of one VS_VERSIONINFO."""
    tables = {}
    for _, _, _, children, end in blocks(resource, 0, len(resource)):
        for key, _, _, table_start, table_end in blocks(resource, children, end):
            if key != "StringFileInfo":
                continue
            for language, _, _, strings_start, strings_end in blocks(resource, table_start, table_end):
                tables[language[:4].lower()] = {
                    name: value.decode("utf-16-le").rstrip("\0")
                    for name, value, _, _, _ in blocks(resource, strings_start, strings_end)}
    return tables


def version_info(path):
    listed = subprocess.run(["wrestool", "-l", "--type=16", path], check=True,
                            capture_output=True, text=True).stdout
    tables = {}
    for name, language in re.findall(r"--name=(\S+) --language=(\d+)", listed):
        raw = subprocess.run(["wrestool", "-x", "--raw", "--type=16", f"--name={name}",
                              f"--language={language}", path], check=True,
                             capture_output=True).stdout
        tables.update(string_tables(raw))
    return tables


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--version", required=True)
    p.add_argument("--ru", nargs=3, required=True)
    p.add_argument("--en", nargs=3, required=True)
    p.add_argument("files", nargs="+")
    args = p.parse_args()
    want = {"0419": dict(zip(IDENTITY, args.ru)), "0409": dict(zip(IDENTITY, args.en))}
    problems = []
    for path in args.files:
        tables = version_info(path)
        for language, expected in want.items():
            table = tables.get(language)
            if table is None:
                problems.append(f"{path}: no {language} string table (has {sorted(tables)})")
                continue
            print(f"{path} [{language}]: " + "; ".join(
                f"{k}={table.get(k)!r}" for k in (*IDENTITY, "FileVersion", "ProductVersion")))
            for name, text in expected.items():
                if table.get(name) != text:
                    problems.append(f"{path} [{language}]: {name} is {table.get(name)!r}, not {text!r}")
            for name in ("FileVersion", "ProductVersion"):
                if not (table.get(name) or "").startswith(args.version):
                    problems.append(f"{path} [{language}]: {name} {table.get(name)!r}")
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Narrow literals as Windows-1251 bytes for a compiler that stores them as UTF-8.

The program's narrow string and character literals hold Windows-1251 text.
g++ stores them so with -fexec-charset=CP1251; clang (and so emscripten) knows
only UTF-8. This tool rewrites every narrow literal that holds a character
outside ASCII (or a universal character name) into octal escapes of its
Windows-1251 bytes, and leaves u"", U"", u8"", L"" literals, comments and
everything else as they are. A narrow raw string that needs rewriting becomes
an ordinary escaped literal followed by its line breaks, so every line keeps
its number; a #line directive names the real file for diagnostics.

  cp1251_literals.py SOURCE OUTPUT
      rewrites one file.
  cp1251_literals.py --launch ROOT -- COMPILER ARGS...
      a compiler launcher (CMAKE_CXX_COMPILER_LAUNCHER): compiles a rewritten
      copy of the source beside the object file, then refuses a header under
      ROOT that the source included and that holds such a literal, since only
      the compiled source itself is rewritten.
"""
import os
import re
import subprocess
import sys

PREFIXES = {"", "u8", "u", "U", "L"}


class RewriteError(Exception):
    pass


def cp1251_byte(code_point):
    if code_point < 0x80:
        return code_point
    try:
        return chr(code_point).encode("cp1251")[0]
    except UnicodeEncodeError:
        raise RewriteError("U+%04X has no Windows-1251 byte" % code_point) from None


def escape_body(body):
    """The body of a narrow non-raw literal with its non-ASCII characters and
    universal character names as octal escapes; None when nothing changes."""
    out = []
    changed = False
    i = 0
    while i < len(body):
        c = body[i]
        if c == "\\" and i + 1 < len(body):
            n = body[i + 1]
            if n in "uU":
                width = 4 if n == "u" else 8
                digits = body[i + 2:i + 2 + width]
                if len(digits) == width and re.fullmatch(r"[0-9A-Fa-f]+", digits):
                    code = int(digits, 16)
                    if code >= 0x80:
                        out.append("\\%03o" % cp1251_byte(code))
                        changed = True
                        i += 2 + width
                        continue
            out.append(body[i:i + 2])
            i += 2
            continue
        if ord(c) >= 0x80:
            out.append("\\%03o" % cp1251_byte(ord(c)))
            changed = True
        else:
            out.append(c)
        i += 1
    return "".join(out) if changed else None


def escape_raw(body):
    out = []
    for c in body:
        if ord(c) >= 0x80:
            out.append("\\%03o" % cp1251_byte(ord(c)))
        elif c == "\\":
            out.append("\\\\")
        elif c == '"':
            out.append('\\"')
        elif c == "\n":
            out.append("\\n")
        elif c == "\t":
            out.append("\\t")
        else:
            out.append(c)
    return "".join(out)


IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
PP_NUMBER = re.compile(r"\.?[0-9](?:[eEpP][+-]|'[0-9A-Za-z_]|[0-9A-Za-z_.])*")


def rewrite(text):
    """Returns the text with its narrow literals rewritten."""
    out = []
    i = 0
    n = len(text)
    line = 1

    def where():
        return "line %d" % line

    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(text[i:j])
            i = j
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(text[i:j])
            line += text.count("\n", i, j)
            i = j
            continue
        m = None
        prefix = ""
        if c.isalpha() or c == "_":
            m = IDENT.match(text, i)
            word = m.group(0)
            end = m.end()
            raw = word.endswith("R") and word[:-1] in PREFIXES
            if end < n and text[end] in "\"'" and (word in PREFIXES or raw):
                prefix = word
                i = end
                c = text[i]
            else:
                out.append(word)
                i = end
                continue
        elif c.isdigit() or (c == "." and i + 1 < n and text[i + 1].isdigit()):
            m = PP_NUMBER.match(text, i)
            out.append(m.group(0))
            i = m.end()
            continue
        if c == '"' and prefix.endswith("R"):
            open_paren = text.find("(", i + 1)
            delimiter = text[i + 1:open_paren]
            close = text.find(")" + delimiter + '"', open_paren + 1)
            if open_paren < 0 or close < 0:
                raise RewriteError("unterminated raw string at " + where())
            body = text[open_paren + 1:close]
            end = close + len(delimiter) + 2
            whole = prefix + text[i:end]
            if prefix == "R" and any(ord(ch) >= 0x80 for ch in body):
                out.append('"' + escape_raw(body) + '"' + "\n" * body.count("\n"))
            else:
                out.append(whole)
            line += whole.count("\n")
            i = end
            continue
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                if text[j] == "\\":
                    j += 1
                elif text[j] == "\n":
                    raise RewriteError("unterminated literal at " + where())
                j += 1
            if j >= n:
                raise RewriteError("unterminated literal at " + where())
            body = text[i + 1:j]
            rewritten = escape_body(body) if prefix == "" else None
            out.append(prefix + (c + rewritten + c if rewritten is not None else text[i:j + 1]))
            i = j + 1
            continue
        if c == "\n":
            line += 1
        out.append(c)
        i += 1
    return "".join(out)


def needs_rewrite(text):
    return rewrite(text) != text


def rewrite_file(source, output):
    with open(source, encoding="utf-8") as f:
        text = f.read()
    try:
        rewritten = rewrite(text)
    except RewriteError as e:
        raise RewriteError("%s: %s" % (source, e)) from None
    with open(output, "w", encoding="utf-8") as f:
        f.write('#line 1 "%s"\n' % os.path.abspath(source).replace("\\", "\\\\"))
        f.write(rewritten)


def depfile_headers(path):
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except OSError:
        return []
    text = text.replace("\\\n", " ")
    _, _, deps = text.partition(": ")
    return [d.replace("\\ ", " ") for d in re.split(r"(?<!\\)\s+", deps) if d]


def launch(root, command):
    args = list(command)
    try:
        c = args.index("-c")
        source = args[c + 1]
    except (ValueError, IndexError):
        return subprocess.call(args)
    if not source.endswith((".cpp", ".cc", ".cxx")):
        return subprocess.call(args)
    output = args[args.index("-o") + 1] if "-o" in args else source + ".o"
    with open(source, encoding="utf-8") as f:
        text = f.read()
    compiled = source
    if any(ord(ch) >= 0x80 for ch in text) or re.search(r"\\[uU]", text):
        try:
            changed = needs_rewrite(text)
        except RewriteError as e:
            print("%s: error: %s" % (source, e), file=sys.stderr)
            return 1
        if changed:
            compiled = output + ".cp1251.cpp"
            rewrite_file(source, compiled)
            args[c + 1] = compiled
            # Quoted includes are found beside the real source, as before.
            args.insert(1, "-iquote" + os.path.dirname(os.path.abspath(source)))
    status = subprocess.call(args)
    if status != 0 or "-MF" not in args:
        return status
    root = os.path.abspath(root)
    for header in depfile_headers(args[args.index("-MF") + 1]):
        header = os.path.abspath(header)
        if header in (os.path.abspath(compiled), os.path.abspath(source)):
            continue
        if not header.startswith(root + os.sep) or os.sep + "build" + os.sep in header[len(root):]:
            continue
        with open(header, encoding="utf-8", errors="replace") as f:
            if needs_rewrite(f.read()):
                print("%s: error: a narrow literal outside ASCII in a header; only "
                      "compiled sources are rewritten to Windows-1251" % header, file=sys.stderr)
                return 1
    return 0


def main(argv):
    if len(argv) >= 3 and argv[0] == "--launch" and argv[2] == "--":
        return launch(argv[1], argv[3:])
    if len(argv) == 2:
        try:
            rewrite_file(argv[0], argv[1])
        except RewriteError as e:
            print("error: %s" % e, file=sys.stderr)
            return 1
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

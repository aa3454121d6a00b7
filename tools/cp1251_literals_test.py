#!/usr/bin/python3
"""Checks cp1251_literals.py against g++'s own Windows-1251 execution
character set: a program built from the rewritten source (as UTF-8) must
print the same bytes as the same program built from the original with
-fexec-charset=CP1251."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cp1251_literals  # noqa: E402

SAMPLE = r'''// Комментарий с "кавычками" и 'апострофом' stays as it is.
/* и "этот" тоже, и 'Ж' */
#include <cstdio>
#include <cstring>
static void Show(const char* name, const void* data, std::size_t size) {
  std::printf("%s:", name);
  for (std::size_t i = 0; i < size; ++i) std::printf(" %02x", static_cast<const unsigned char*>(data)[i]);
  std::printf("\n");
}
#define SHOW(x) Show(#x, &(x), sizeof(x))
int main() {
  const char plain[] = "Жа\n\"Ё\"\\ё";
  const char hexAfter[] = "Жa1f";  // a hex digit after a rewritten letter
  const char letter = 'Ж';
  const char ucn[] = "\u0416\U00000451x";
  const char raw[] = R"x(Ж"a\n
b)x";
  const char16_t wide[] = u"Жа";
  const char32_t wider[] = U"Ж";
  const wchar_t native[] = L"Ж";
  const char ascii[] = "no change \x41";
  const char joined[] = "Гер" "б";
  const char afterRaw = 'я';
  int separated = 1'000'000;
  SHOW(plain); SHOW(hexAfter); SHOW(letter); SHOW(ucn); SHOW(raw); SHOW(wide);
  SHOW(wider); SHOW(native); SHOW(ascii); SHOW(joined); SHOW(afterRaw); SHOW(separated);
  std::printf("line %d\n", __LINE__);
  return 0;
}
'''


def build_and_run(source, flags, folder, name):
    program = os.path.join(folder, name)
    subprocess.run(["g++", "-std=c++20", "-o", program, source] + flags, check=True)
    return subprocess.run([program], check=True, capture_output=True, text=True).stdout


class RewriteTest(unittest.TestCase):
    def test_bytes_match_gcc_with_a_windows_1251_execution_charset(self):
        with tempfile.TemporaryDirectory() as folder:
            original = os.path.join(folder, "sample.cpp")
            rewritten = os.path.join(folder, "rewritten.cpp")
            with open(original, "w", encoding="utf-8") as f:
                f.write(SAMPLE)
            cp1251_literals.rewrite_file(original, rewritten)
            expected = build_and_run(original, ["-finput-charset=UTF-8", "-fexec-charset=CP1251"],
                                     folder, "expected")
            got = build_and_run(rewritten, [], folder, "got")
            self.assertEqual(got, expected)
            line = SAMPLE.splitlines().index('  std::printf("line %d\\n", __LINE__);') + 1
            self.assertIn("line %d\n" % line, got, "lines keep their numbers")

    def test_only_literals_change(self):
        text = cp1251_literals.rewrite(SAMPLE)
        self.assertEqual(text.splitlines()[:2], SAMPLE.splitlines()[:2], "comments")
        self.assertEqual(text.count("\n"), SAMPLE.count("\n"))
        self.assertIn('u"Жа"', text)
        self.assertIn('U"Ж"', text)
        self.assertIn('L"Ж"', text)
        self.assertIn("1'000'000", text)
        self.assertEqual(cp1251_literals.rewrite('"ascii" \'a\''), '"ascii" \'a\'')

    def test_a_character_outside_the_code_page_is_refused(self):
        for text in ['"中"', "'\u00e9'", r'"\u4e2d"']:
            with self.assertRaises(cp1251_literals.RewriteError, msg=text):
                cp1251_literals.rewrite(text)
        self.assertEqual(cp1251_literals.rewrite('u"中"'), 'u"中"')

    def test_unterminated_literals_are_reported(self):
        for text in ['"abc', "'a\n'", 'R"x(abc)y"']:
            with self.assertRaises(cp1251_literals.RewriteError, msg=text):
                cp1251_literals.rewrite(text)


if __name__ == "__main__":
    unittest.main()

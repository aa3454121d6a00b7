// The code page table against the C library's own Windows-1251 converter.
#include <gtest/gtest.h>

#include <cstring>

#include "forms/Forms.h"

#if __has_include(<iconv.h>)
#include <iconv.h>
#elif defined(_WIN32)
#include <windows.h>
#endif

namespace cp = forms::cp1251;

namespace {

// The system converter's code point for a byte, or 0 where it refuses the byte.
char32_t SystemToUnicode(unsigned char byte) {
#if !__has_include(<iconv.h>) && defined(_WIN32)
  const char in[1] = {static_cast<char>(byte)};
  wchar_t out[2] = {};
  if (MultiByteToWideChar(1251, MB_ERR_INVALID_CHARS, in, 1, out, 2) != 1) return 0;
  // The one unassigned byte comes back as a private character (Windows) or as
  // the C1 control of the same number (Wine), never as a letter.
  const bool unassigned = (out[0] >= 0xE000 && out[0] < 0xF900) || (out[0] >= 0x80 && out[0] < 0xA0);
  return unassigned ? 0 : out[0];
#else
  iconv_t cd = iconv_open("UTF-32LE", "CP1251");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  char in[1] = {static_cast<char>(byte)};
  char out[4] = {};
  char* inPtr = in;
  char* outPtr = out;
  size_t inLeft = 1, outLeft = 4;
  const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (done == static_cast<size_t>(-1)) return 0;
  char32_t code = 0;
  std::memcpy(&code, out, 4);
  return code;
#endif
}

}  // namespace

TEST(Cp1251, EveryByteMatchesTheSystemConverter) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    const char32_t expected = SystemToUnicode(byte);
    EXPECT_EQ(cp::ToUnicode(byte), expected) << "byte 0x" << std::hex << b;
    if (expected != 0 || b == 0) {
      EXPECT_TRUE(cp::Represents(expected));
      EXPECT_EQ(static_cast<unsigned char>(cp::FromUnicode(expected)), byte);
    }
  }
}

TEST(Cp1251, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  for (char32_t code : {U'\u00E9', U'\u0391', U'\u4E2D', U'\U0001F600', U'\u0098'}) {
    EXPECT_FALSE(cp::Represents(code));
    EXPECT_EQ(cp::FromUnicode(code), '?');
  }
  // One mark per character, also for a character outside the basic plane.
  EXPECT_EQ(cp::FromUtf8(reinterpret_cast<const char*>(u8"\U0001F600Ж")), "?Ж");
}

TEST(Cp1251, CaseMappingStaysInTheCodePage) {
  EXPECT_EQ(cp::UpperCase("абвгдеёжзийклмнопрстуфхцчшщъыьэюя"),
            "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ");
  EXPECT_EQ(cp::LowerCase("ГЕРОЛЬД Ё"), "герольд ё");
  EXPECT_EQ(cp::UpperCase("abc xyz 123"), "ABC XYZ 123");
  EXPECT_EQ(cp::UpperCase("ўїієґ"), "ЎЇІЄҐ");
  // µ has no upper-case partner in the code page and stays.
  EXPECT_EQ(cp::ToUpper('\xB5'), '\xB5');
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    EXPECT_EQ(cp::ToUpper(cp::ToUpper(c)), cp::ToUpper(c));
  }
}

TEST(Cp1251, TheToolkitBoundaryRoundTripsEveryAssignedByte) {
  forms::AnsiString all;
  for (int b = 1; b < 256; ++b)
    if (b != 0x98) all += static_cast<char>(b);
  forms::TForm form("Form");
  auto* label = new forms::TLabel(&form, "Label1");
  label->SetCaption(all);
  EXPECT_EQ(label->Caption(), all);
  EXPECT_EQ(cp::FromUtf8(cp::ToUtf8(all)), all);
}

/*
 * Converts characters between Windows-1251 and Unicode and builds the case mapping and the UTF-8
 * conversion on that. Both directions split the code page into ASCII, a 64-entry table and the
 * unbroken run from А to я. The first case call works out the case of all 256 bytes through
 * Unicode and stores it, so later calls are plain lookups.
 */
#include <array>

#include "forms/AnsiString.h"

namespace forms::cp1251 {
namespace {

// 0x80 to 0xBF; 0xC0 to 0xFF are U+0410 to U+044F in order.
constexpr std::array<char16_t, 64> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  //
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  //
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  //
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  //
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  //
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// Simple case mapping of the letters the code page holds.
char32_t UnicodeUpper(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 0x20;
  if (c >= 0x0430 && c <= 0x044F) return c - 0x20;
  // These small letters lie 0x50 above their capitals: ё 0x0451 gives Ё 0x0401.
  if (c >= 0x0450 && c <= 0x045F) return c - 0x50;
  if (c == 0x0491) return 0x0490;
  return c;
}

char32_t UnicodeLower(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c >= 0x0410 && c <= 0x042F) return c + 0x20;
  if (c >= 0x0400 && c <= 0x040F) return c + 0x50;
  if (c == 0x0490) return 0x0491;
  return c;
}

struct CaseTables {
  std::array<char, 256> upper{};
  std::array<char, 256> lower{};
  CaseTables() {
    for (int b = 0; b < 256; ++b) {
      const char32_t u = ToUnicode(static_cast<unsigned char>(b));
      // A byte without a code point keeps its value: 0x98 maps to 0, which Represents accepts as
      // ASCII, so without the first test its upper case would be a zero byte. The second test
      // keeps a letter from turning into '?'.
      upper[b] = u != 0 && Represents(UnicodeUpper(u)) ? FromUnicode(UnicodeUpper(u))
                                                       : static_cast<char>(b);
      lower[b] = u != 0 && Represents(UnicodeLower(u)) ? FromUnicode(UnicodeLower(u))
                                                       : static_cast<char>(b);
    }
  }
};

const CaseTables& Cases() {
  static const CaseTables tables;
  return tables;
}

}  // namespace

char32_t ToUnicode(unsigned char byte) {
  if (byte < 0x80) return byte;
  if (byte >= 0xC0) return 0x0410 + (byte - 0xC0);
  return kHighHalf[byte - 0x80];
}

bool Represents(char32_t codePoint) {
  if (codePoint < 0x80) return true;
  if (codePoint >= 0x0410 && codePoint <= 0x044F) return true;
  for (char16_t c : kHighHalf)
    if (c != 0 && c == codePoint) return true;
  return false;
}

char FromUnicode(char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<char>(codePoint);
  if (codePoint >= 0x0410 && codePoint <= 0x044F)
    return static_cast<char>(0xC0 + (codePoint - 0x0410));
  // The index gives the byte back: U+2116 (№) stands at 57, so its byte is 0x80 + 57 = 0xB9.
  for (std::size_t i = 0; i < kHighHalf.size(); ++i)
    if (kHighHalf[i] != 0 && kHighHalf[i] == codePoint) return static_cast<char>(0x80 + i);
  return '?';
}

// The cast matters where char is signed: Я is 0xDF and would index at -33.
char ToUpper(char byte) { return Cases().upper[static_cast<unsigned char>(byte)]; }
char ToLower(char byte) { return Cases().lower[static_cast<unsigned char>(byte)]; }

AnsiString UpperCase(const AnsiString& text) {
  AnsiString result = text;
  for (char& c : result) c = ToUpper(c);
  return result;
}

AnsiString LowerCase(const AnsiString& text) {
  AnsiString result = text;
  for (char& c : result) c = ToLower(c);
  return result;
}

AnsiString FromUtf8(const std::string& utf8) {
  AnsiString result;
  result.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    // A stray continuation byte or a character cut off by the end of the text gives '?' and moves
    // on one byte, so a three-byte character cut after two gives two marks.
    if (length == 0 || i + length > utf8.size()) {
      result += '?';
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload bits: for Ж, D0 96, 0xD0 & 0x1F = 0x10, then 0x10 <<
    // 6 | 0x16 = 0x0416, stored as 0xC6.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k)
      code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    result += FromUnicode(code);
    i += length;
  }
  return result;
}

std::string ToUtf8(const AnsiString& text) {
  std::string result;
  result.reserve(text.size() * 2);
  for (char c : text) {
    char32_t code = ToUnicode(static_cast<unsigned char>(c));
    if (code == 0 && c != 0) code = U'?';
    if (code < 0x80) {
      result += static_cast<char>(code);
    } else if (code < 0x800) {
      result += static_cast<char>(0xC0 | code >> 6);
      result += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      // Three bytes are enough, as the code page goes no higher than U+2122: € 0x20AC becomes E2
      // 82 AC.
      result += static_cast<char>(0xE0 | code >> 12);
      result += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      result += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return result;
}

}  // namespace forms::cp1251

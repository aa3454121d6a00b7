// Text inside the program: single-byte Windows-1251.
#pragma once

#include <string>

namespace forms {

// Every text the program shows or compares is a string of Windows-1251 bytes.
// Source files are UTF-8 and are compiled with a Windows-1251 execution
// character set, so a narrow literal such as "Проверить" already holds
// Windows-1251 bytes. Conversion to the toolkit's Unicode happens only inside
// the layer.
using AnsiString = std::string;

namespace cp1251 {

// The Unicode code point of a Windows-1251 byte; 0 for the one unassigned byte
// (0x98).
char32_t ToUnicode(unsigned char byte);

// The Windows-1251 byte of a code point; '?' when the code page lacks it.
char FromUnicode(char32_t codePoint);

// Whether the code page has the code point.
bool Represents(char32_t codePoint);

// Upper and lower case inside the code page: letters whose partner the code
// page lacks stay as they are.
char ToUpper(char byte);
char ToLower(char byte);

AnsiString UpperCase(const AnsiString& text);
AnsiString LowerCase(const AnsiString& text);

// UTF-8 to Windows-1251 and back, for callers outside the program (tests,
// tools); characters the code page lacks become '?'.
AnsiString FromUtf8(const std::string& utf8);
std::string ToUtf8(const AnsiString& text);

}  // namespace cp1251
}  // namespace forms

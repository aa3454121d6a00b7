// Random player input on the real windows: keys, pastes of arbitrary Unicode,
// clicks, focus moves, window switches and checks, drawn from a seeded
// generator. After every check the grid is recounted here, from the word
// table's answers, independently of the checker.
//
//   GRYPHONET_SEED=<n>     the seed (printed at the start; "random" draws one)
//   GRYPHONET_EVENTS=<n>   events for the full edition; the first edition gets
//                          a fifth of them
// The same source runs on every backend; each build sets its default length
// (GRYPHONET_DEFAULT_EVENTS, tests/robustness/CMakeLists.txt) by what its
// input costs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Crossword.h"

// After the layer's headers: windows.h defines RGB as a macro.
#if __has_include(<iconv.h>)
#include <iconv.h>
#include <locale.h>
#include <wctype.h>
#elif defined(_WIN32)
#include <windows.h>
#endif

using namespace crossword;
using namespace testing_support;
using forms::AnsiString;

namespace {

#if defined(GRYPHONET_DEFAULT_EVENTS)
constexpr long kDefaultEvents = GRYPHONET_DEFAULT_EVENTS;
#else
constexpr long kDefaultEvents = 30000;
#endif
constexpr std::uint32_t kDefaultSeed = 1251;

// --- UTF-16 as the keyboard and the clipboard carry it -------------------------
// The code points of a text; a lone surrogate stands for itself.
std::u32string CodePoints(std::u16string_view text) {
  std::u32string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    result += c;
  }
  return result;
}

// For messages; a lone surrogate is shown as U+FFFD.
std::string Utf8(std::u16string_view text) {
  std::string result;
  for (char32_t c : CodePoints(text)) {
    if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
    if (c < 0x80) {
      result += static_cast<char>(c);
    } else if (c < 0x800) {
      result += {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
    } else if (c < 0x10000) {
      result += {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
                 static_cast<char>(0x80 | (c & 0x3F))};
    } else {
      result += {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
                 static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    }
  }
  return result;
}

// --- Windows-1251 and case from the system's own converter -------------------
// The program has its own code page tables; the test does not use them.
#if !__has_include(<iconv.h>) && defined(_WIN32)
// The code point of a byte, or 0 where the converter has none: the one
// unassigned byte comes back as a private character (Windows) or as the C1
// control of the same number (Wine), never as a letter.
char32_t SystemToUnicode(unsigned char byte) {
  const char in[1] = {static_cast<char>(byte)};
  wchar_t out[2] = {};
  if (MultiByteToWideChar(1251, MB_ERR_INVALID_CHARS, in, 1, out, 2) != 1) return 0;
  const bool unassigned =
      (out[0] >= 0xE000 && out[0] < 0xF900) || (out[0] >= 0x80 && out[0] < 0xA0);
  return unassigned || (byte != 0 && out[0] == 0) ? 0 : out[0];
}
// Every code point of the code page is in the basic plane.
char32_t SystemUpper(char32_t code) {
  auto c = static_cast<wchar_t>(code);
  CharUpperBuffW(&c, 1);
  return c;
}
char32_t SystemLower(char32_t code) {
  auto c = static_cast<wchar_t>(code);
  CharLowerBuffW(&c, 1);
  return c;
}
#else
char32_t SystemToUnicode(unsigned char byte) {
  iconv_t cd = iconv_open("UTF-32LE", "CP1251");
  if (cd == reinterpret_cast<iconv_t>(-1)) std::abort();
  char in = static_cast<char>(byte);
  unsigned char out[4] = {};
  char* inPtr = &in;
  char* outPtr = reinterpret_cast<char*>(out);
  std::size_t inLeft = 1, outLeft = 4;
  const bool converted = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == 0 && outLeft == 0;
  iconv_close(cd);
  if (!converted) return 0;
  return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}
// Unicode's case, whatever the process's locale.
locale_t UnicodeLocale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  if (!locale) std::abort();
  return locale;
}
char32_t SystemUpper(char32_t code) {
  return static_cast<char32_t>(towupper_l(static_cast<wint_t>(code), UnicodeLocale()));
}
char32_t SystemLower(char32_t code) {
  return static_cast<char32_t>(towlower_l(static_cast<wint_t>(code), UnicodeLocale()));
}
#endif

class Reference {
 public:
  Reference() {
    for (int b = 0; b < 256; ++b) {
      unicode_[b] = SystemToUnicode(static_cast<unsigned char>(b));
      assigned_[b] = b == 0 || unicode_[b] != 0;
    }
  }

  std::optional<unsigned char> Byte(char32_t code) const {
    for (int b = 0; b < 256; ++b)
      if (assigned_[b] && unicode_[b] == code) return static_cast<unsigned char>(b);
    return std::nullopt;
  }
  // What a typed or pasted character becomes: its byte, or '?'.
  unsigned char Kept(char32_t code) const { return Byte(code).value_or('?'); }
  // The capital of a byte's letter where the code page has it.
  unsigned char Upper(unsigned char b) const {
    if (!assigned_[b]) return b;
    return Byte(SystemUpper(unicode_[b])).value_or(b);
  }
  unsigned char Lower(unsigned char b) const {
    if (!assigned_[b]) return b;
    return Byte(SystemLower(unicode_[b])).value_or(b);
  }
  bool Assigned(unsigned char b) const { return assigned_[b]; }

  AnsiString Encode(std::u16string_view text) const {
    AnsiString result;
    for (char32_t c : CodePoints(text)) result += static_cast<char>(Kept(c));
    return result;
  }
  // Every character of the code page is one UTF-16 unit.
  std::u16string Decode(const AnsiString& text) const {
    std::u16string result;
    for (char c : text) {
      const auto b = static_cast<unsigned char>(c);
      result += assigned_[b] ? std::u16string(1, static_cast<char16_t>(unicode_[b])) : u"\\x98";
    }
    return result;
  }
  std::u16string Lower(const AnsiString& text) const {
    AnsiString lower;
    for (char c : text) lower += static_cast<char>(Lower(static_cast<unsigned char>(c)));
    return Decode(lower);
  }
  // For messages: control characters escaped, long texts cut.
  std::string Printable(const AnsiString& text) const {
    std::string result;
    for (std::size_t i = 0; i < text.size() && i < 40; ++i) {
      const auto b = static_cast<unsigned char>(text[i]);
      if (b < 0x20) {
        static const char kHex[] = "0123456789ABCDEF";
        result += {'\\', 'x', kHex[b >> 4], kHex[b & 15]};
      } else {
        result += Utf8(Decode(text.substr(i, 1)));
      }
    }
    if (text.size() > 40) result += "... (" + std::to_string(text.size()) + " bytes)";
    return "\"" + result + "\"";
  }

 private:
  std::array<char32_t, 256> unicode_{};
  std::array<bool, 256> assigned_{};
};

const Reference& Cp1251() {
  static const Reference reference;
  return reference;
}

// --- what the test knows of the puzzle ----------------------------------------
struct CellFacts {
  char letter = 0;         // the answer letter; 0 for the filler cell
  std::vector<int> words;  // indices into Words() of the words through the cell
};

std::array<CellFacts, kCellCount + 1> Facts() {
  std::array<CellFacts, kCellCount + 1> facts{};
  const auto& words = Words();
  for (int w = 0; w < static_cast<int>(words.size()); ++w) {
    for (std::size_t k = 0; k < words[w].cells.size(); ++k) {
      CellFacts& f = facts.at(words[w].cells[k]);
      const char letter = words[w].answer[k];
      EXPECT_TRUE(f.letter == 0 || f.letter == letter) << "crossing words disagree at a cell";
      f.letter = letter;
      f.words.push_back(w);
    }
  }
  return facts;
}

struct Band {
  int from, to;
  const char16_t* word;
};
constexpr Band kBands[] = {
    {18, 18, u"отлично"}, {14, 17, u"хорошо"}, {10, 13, u"неплохо"}, {0, 9, u"плохо"}};

int BandOf(int solved) {
  for (int i = 0; i < 4; ++i)
    if (solved >= kBands[i].from && solved <= kBands[i].to) return i;
  return -1;
}

long EventsFromEnvironment() {
  if (const char* v = std::getenv("GRYPHONET_EVENTS"); v && *v) return std::atol(v);
  return kDefaultEvents;
}

std::uint32_t SeedFromEnvironment() {
  const char* v = std::getenv("GRYPHONET_SEED");
  if (!v || !*v) return kDefaultSeed;
  if (std::string(v) == "random") return std::random_device{}();
  return static_cast<std::uint32_t>(std::strtoul(v, nullptr, 0));
}

// --- the player -----------------------------------------------------------------
enum class Action {
  TypeLetter,
  Space,
  Backspace,
  Delete,
  Undo,
  Paste,
  BigPaste,
  ClickCell,
  Tab,
  BackTab,
  Enter,
  ClickCheck,
  Check,
  ClickClues,
  ClickCrossword,
  ActivateClues,
  ActivateCrossword,
  CloseClues,
  TypeAnswer,
  TypeLookAlike,
  WriteAnswer,
  WriteSolutionAndCheck,
  ClearGrid,
};

struct Weighted {
  Action action;
  double weight;
};

// The mix of events: mostly typing and clicking into cells.
constexpr Weighted kMix[] = {
    {Action::TypeLetter, 420},
    {Action::Space, 15},
    {Action::Backspace, 60},
    {Action::Delete, 40},
    {Action::Undo, 30},
    {Action::Paste, 50},
    {Action::BigPaste, 0.05},
    {Action::ClickCell, 120},
    {Action::Tab, 30},
    {Action::BackTab, 20},
    {Action::Enter, 10},
    {Action::ClickCheck, 25},
    {Action::Check, 15},
    {Action::ClickClues, 8},
    {Action::ClickCrossword, 8},
    {Action::ActivateClues, 5},
    {Action::ActivateCrossword, 8},
    {Action::CloseClues, 3},
    {Action::TypeAnswer, 40},
    {Action::TypeLookAlike, 10},
    {Action::WriteAnswer, 10},
    {Action::WriteSolutionAndCheck, 1},
    {Action::ClearGrid, 3},
};

// Keys a Russian player types, with the Latin letters that look like Cyrillic
// ones.
std::u16string KeyboardLetters() {
  std::u16string letters;
  for (char16_t c = u'А'; c <= u'я'; ++c) letters += c;
  letters += u"ЁёABEKMHOPCTXaeopcxy0123456789";
  return letters;
}

class RandomInputTest : public CrosswordTest {
 protected:
  explicit RandomInputTest(const Edition& edition = kFullEdition, int judged = 18,
                           bool resultLine = true)
      : CrosswordTest(edition), judged_(judged), resultLine_(resultLine) {}

  void SetUp() override {
    CrosswordTest::SetUp();
    facts_ = Facts();
    ASSERT_EQ(facts_[kFillerCell].letter, 0) << "the filler cell belongs to no word";
    for (int n = 1; n <= kCellCount; ++n) {
      if (n == kFillerCell) continue;
      ASSERT_NE(facts_[n].letter, 0) << "Edit" << n << " in no word";
    }
    for (const Word& word : Words())
      for (char c : word.answer) alphabet_.set(static_cast<unsigned char>(c));
    // Every check, however it is set off (a click, Space or Enter on the
    // button), is recounted.
    forms::TNotifyEvent checker = Form1().Button1->OnClick;
    Form1().Button1->OnClick = [this, checker](forms::TObject* sender) {
      const Grid before = Texts();
      ExpectOnlyProducibleBytes(before, "before a check");
      checker(sender);
      const Grid after = Texts();
      ExpectCheckAgreesWithRecount(before, after);
      checked_ = after;
    };
  }

  void TearDown() override {
    driver::SetClipboard(u"");
    CrosswordTest::TearDown();
  }

  using Grid = std::array<AnsiString, kCellCount + 1>;

  Grid Texts() {
    Grid grid;
    for (int n = 1; n <= kCellCount; ++n) grid[n] = Cell(n)->Text();
    return grid;
  }

  // --- the recount ---
  void ExpectCheckAgreesWithRecount(const Grid& before, const Grid& after) {
    ++checks_;
    const Reference& cp = Cp1251();
    const auto& words = Words();
    std::vector<bool> right(words.size(), false);
    int solved = 0;
    for (int w = 0; w < judged_; ++w) {
      bool all = true;
      for (std::size_t k = 0; k < words[w].cells.size(); ++k) {
        const auto upper = static_cast<unsigned char>(words[w].answer[k]);
        const AnsiString& text = before[words[w].cells[k]];
        all = all && text.size() == 1 &&
              (static_cast<unsigned char>(text[0]) == upper ||
               static_cast<unsigned char>(text[0]) == cp.Lower(upper));
      }
      right[w] = all;
      solved += all;
    }
    ++bandsSeen_[BandOf(solved)];

    for (int n = 1; n <= kCellCount; ++n) {
      const CellFacts& f = facts_[n];
      std::vector<int> judged;
      for (int w : f.words)
        if (w < judged_) judged.push_back(w);
      if (judged.empty()) {
        EXPECT_EQ(after[n], before[n])
            << Where(n) << (n == kFillerCell ? ", the filler cell," : ", judged by no word,")
            << " is changed by a check";
        continue;
      }
      const bool anyRight =
          std::any_of(judged.begin(), judged.end(), [&](int w) { return right[w]; });
      const AnsiString expected = anyRight ? AnsiString(1, f.letter) : AnsiString();
      EXPECT_EQ(after[n], expected)
          << Where(n) << ": before " << cp.Printable(before[n]) << ", after "
          << cp.Printable(after[n]) << ", "
          << (anyRight ? "a word through it is right" : "no word through it is right");
    }

    if (!resultLine_) {
      EXPECT_EQ(Form1().LabMark, nullptr);
      return;
    }
    const std::string count = std::to_string(solved);
    const std::u16string line = u"Вы правильно ввели " +
                                std::u16string(count.begin(), count.end()) +
                                u" слов. Ваша оценка - " + kBands[BandOf(solved)].word;
    EXPECT_EQ(Form1().LabMark->Caption(), cp.Encode(line))
        << "result line " << cp.Printable(Form1().LabMark->Caption()) << ", recount " << solved;
  }

  // What the cells show once the check's handler has returned, and a backend
  // has brought its deferred writes to the screen, is what the check left.
  void ExpectCellsKeepTheCheck(const Grid& checked) {
    const Grid now = Texts();
    const Reference& cp = Cp1251();
    for (int n = 1; n <= kCellCount; ++n)
      EXPECT_EQ(now[n], checked[n]) << Where(n) << " holds " << cp.Printable(now[n])
                                    << " after the check, which left " << cp.Printable(checked[n]);
  }

  // --- what a cell may hold ---
  // Every byte of every cell came from something the player typed or pasted
  // (each character the code page lacks as '?'), raised to its capital, or
  // from an answer: no small letter that has a capital, no line break, no
  // byte the code page leaves unassigned.
  void ExpectOnlyProducibleBytes(const Grid& grid, const char* when) {
    const Reference& cp = Cp1251();
    for (int n = 1; n <= kCellCount; ++n) {
      for (char c : grid[n]) {
        const auto b = static_cast<unsigned char>(c);
        if (alphabet_.test(b) && cp.Upper(b) == b && b != '\n' && b != '\r' && cp.Assigned(b))
          continue;
        ADD_FAILURE() << Where(n) << " " << when << " holds byte 0x" << std::hex << int(b)
                      << std::dec << " in " << cp.Printable(grid[n])
                      << ", which the input could not produce";
        return;
      }
    }
  }

  // Records what a typed or pasted text can put into a cell.
  void Feed(std::u16string_view text, bool paste) {
    const Reference& cp = Cp1251();
    for (char32_t c : CodePoints(text)) {
      if (paste && (c == U'\n' || c == U'\r')) break;
      alphabet_.set(cp.Upper(cp.Kept(c)));
    }
  }

  std::string Where(int n) {
    std::ostringstream s;
    s << "Edit" << n << " (event " << event_ << ", seed " << seed_ << ")";
    return s.str();
  }

  // --- random input ---
  int Uniform(int from, int to) { return std::uniform_int_distribution<int>(from, to)(random_); }
  bool Chance(double p) { return std::bernoulli_distribution(p)(random_); }

  char32_t RandomCodePoint() {
    static const char32_t kSpecial[] = {U'№', U'«', U'»', U'—', U'€',      U'§', U'©', U'\x00A0',
                                        U'ґ', U'Ґ', U'ї', U'µ', U'\x00AD', U'†', U'‰'};
    static const char32_t kControls[] = {U'\t', U'\x01', U'\x1B', U'\x7F', U'\x0B', U'\x0C'};
    switch (Uniform(0, 15)) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4:
        return U'А' + static_cast<char32_t>(Uniform(0, 63));
      case 5:
        return Chance(0.5) ? U'Ё' : U'ё';
      case 6:
      case 7:
        return static_cast<char32_t>(Uniform(0x20, 0x7E));
      case 8:
        return static_cast<char32_t>(Chance(0.5) ? Uniform(0x1F300, 0x1F64F)
                                                 : Uniform(0x1F900, 0x1F9FF));
      case 9:
        return static_cast<char32_t>(Uniform(0xD800, 0xDFFF));  // a lone surrogate
      case 10:
        return 0;
      case 11:
        return Chance(0.6) ? U'\n' : U'\r';
      case 12:
        return kControls[Uniform(0, 5)];
      case 13:
        return kSpecial[Uniform(0, 14)];
      default: {
        char32_t c = static_cast<char32_t>(Uniform(0xA0, 0xFFFD));
        return c >= 0xD800 && c <= 0xDFFF ? U'?' : c;
      }
    }
  }

  static void Append(std::u16string& text, char32_t c) {
    if (c < 0x10000) {
      text += static_cast<char16_t>(c);  // a lone surrogate too
    } else {
      text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }

  std::u16string RandomText(int length, bool lineBreaks) {
    std::u16string text;
    text.reserve(static_cast<std::size_t>(length) + 2);
    while (text.size() < static_cast<std::size_t>(length)) {
      if (Chance(0.03)) {  // a whole answer, in either case
        const AnsiString answer(Words()[Uniform(0, static_cast<int>(Words().size()) - 1)].answer);
        text += Chance(0.5) ? Cp1251().Decode(answer) : Cp1251().Lower(answer);
        continue;
      }
      char32_t c = RandomCodePoint();
      if (!lineBreaks && (c == U'\n' || c == U'\r')) c = U' ';
      Append(text, c);
    }
    return text;
  }

  void PasteText(const std::u16string& text) {
    driver::SetClipboard(text);
    if (InCell()) Feed(text, true);
    driver::Press(driver::Key::V, driver::Control);
  }

  bool InCell() { return FocusedCell() != 0; }

  void TypeText(std::u16string_view text) {
    Feed(text, false);
    driver::Type(text);
  }

  // A click into a window that is not active activates it first, as the
  // window system does.
  void Bring(forms::TForm* form) {
    if (!form->Active()) driver::Activate(*form);
  }

  AnsiString Answer(int word) { return AnsiString(Words()[word].answer); }

  void Log(const std::string& what) {
    // Appended, not concatenated: g++ 12 warns falsely of overlapping copies
    // in "#" + std::string.
    std::string line(1, '#');
    line.append(std::to_string(event_)).append(1, ' ').append(what);
    log_.push_back(std::move(line));
    if (log_.size() > 30) log_.pop_front();
  }

  void Step(Action action) {
    switch (action) {
      case Action::TypeLetter: {
        static const std::u16string letters = KeyboardLetters();
        const std::u16string letter(1, letters[Uniform(0, static_cast<int>(letters.size()) - 1)]);
        Log("type " + Utf8(letter));
        TypeText(letter);
        break;
      }
      case Action::Space:
        Log("Space");
        if (InCell()) Feed(u" ", false);
        driver::Press(driver::Key::Space);
        break;
      case Action::Backspace:
        Log("Backspace");
        driver::Press(driver::Key::Backspace);
        break;
      case Action::Delete:
        Log("Delete");
        driver::Press(driver::Key::Delete);
        break;
      case Action::Undo:
        Log("Ctrl+Z");
        driver::Press(driver::Key::Z, driver::Control);
        break;
      case Action::Paste: {
        const int length = Chance(0.7)    ? Uniform(0, 3)
                           : Chance(0.85) ? Uniform(4, 40)
                                          : Uniform(41, 2000);
        const std::u16string text = RandomText(length, true);
        Log("paste of " + std::to_string(text.size()) + " UTF-16 units");
        PasteText(text);
        break;
      }
      case Action::BigPaste: {
        // Up to 1 MiB. A memo gets short lines: one long line in a memo with
        // word wrap is laid out again at every key.
        const bool oneLine = InCell() && Chance(0.5);
        const std::u16string text = RandomText(Uniform(64 * 1024, 1024 * 1024), !oneLine);
        Log("big paste of " + std::to_string(text.size()) + " UTF-16 units" +
            (oneLine ? ", one line" : ""));
        ++bigPastes_;
        PasteText(text);
        break;
      }
      case Action::ClickCell: {
        const int n = Uniform(1, kCellCount);
        const int x = Uniform(1, 15);
        const int y = Uniform(1, 14);
        Log("click Edit" + std::to_string(n));
        Bring(&Form1());
        ClickCell(n, x, y);
        break;
      }
      case Action::Tab:
        Log("Tab");
        driver::Press(driver::Key::Tab);
        break;
      case Action::BackTab:
        Log("Shift+Tab");
        driver::Press(driver::Key::Tab, driver::Shift);
        break;
      case Action::Enter:
        Log("Enter");
        driver::Press(driver::Key::Return);
        break;
      case Action::ClickCheck:
        Log(Utf8(u"click Проверить"));
        Bring(&Form1());
        {
          const int x = Uniform(2, 110);
          const int y = Uniform(2, 22);
          driver::Click(*Form1().Button1, x, y);
        }
        break;
      case Action::Check:
        Log("check");
        Check();
        break;
      case Action::ClickClues:
        Log(Utf8(u"click Задания"));
        Bring(&Form1());
        {
          const int x = Uniform(2, 100);
          const int y = Uniform(2, 22);
          driver::Click(*Form1().Button2, x, y);
        }
        break;
      case Action::ClickCrossword:
        if (!Form4().Visible()) return;
        Log(Utf8(u"click Кроссворд"));
        Bring(&Form4());
        {
          const int x = Uniform(2, 125);
          const int y = Uniform(2, 22);
          driver::Click(*Form4().Button1, x, y);
        }
        break;
      case Action::ActivateClues:
        Log("activate the clue window");
        driver::Activate(Form4());
        break;
      case Action::ActivateCrossword:
        Log("activate the crossword window");
        driver::Activate(Form1());
        break;
      case Action::CloseClues:
        Log("close the clue window");
        Form4().Close();
        break;
      case Action::TypeAnswer: {
        const int w = Uniform(0, static_cast<int>(Words().size()) - 1);
        Log("type the answer of word " + std::to_string(w));
        Bring(&Form1());
        ClickCell(Words()[w].cells.front());
        TypeText(Chance(0.5) ? Cp1251().Lower(Answer(w)) : Cp1251().Decode(Answer(w)));
        break;
      }
      case Action::TypeLookAlike: {
        // The answer with one letter swapped for the Latin one that looks
        // the same: a wrong word that a glance takes for right.
        const int w = Uniform(0, static_cast<int>(Words().size()) - 1);
        AnsiString text = Answer(w);
        const AnsiString cyrillic = "АВЕКМНОРСТХ", latin = "ABEKMHOPCTX";
        std::vector<std::size_t> places;
        for (std::size_t i = 0; i < text.size(); ++i)
          if (cyrillic.find(text[i]) != AnsiString::npos) places.push_back(i);
        if (places.empty()) return;
        const std::size_t i = places[Uniform(0, static_cast<int>(places.size()) - 1)];
        text[i] = latin[cyrillic.find(text[i])];
        const std::u16string typed = Chance(0.5) ? Cp1251().Lower(text) : Cp1251().Decode(text);
        const bool check = Chance(0.5);
        Log("type word " + std::to_string(w) + " as " + Utf8(typed) + (check ? " and check" : ""));
        Bring(&Form1());
        ClickCell(Words()[w].cells.front());
        TypeText(typed);
        if (check) Check();
        break;
      }
      case Action::WriteAnswer: {
        const int w = Uniform(0, static_cast<int>(Words().size()) - 1);
        Log("write the answer of word " + std::to_string(w));
        WriteWord(w, AnsiString(Words()[w].answer));
        break;
      }
      case Action::WriteSolutionAndCheck: {
        Log("write the solution, spoil some words and check");
        WriteSolution();
        for (int k = Uniform(0, 9); k > 0; --k)
          Cell(Words()[Uniform(0, 17)].cells.front())->SetText("");
        Check();
        break;
      }
      case Action::ClearGrid:
        Log("clear the grid");
        for (int n = 1; n <= kCellCount; ++n) Cell(n)->SetText("");
        break;
    }
  }

  void Play(long events) {
    seed_ = SeedFromEnvironment();
    random_.seed(seed_);
    std::cout << "[ random   ] GRYPHONET_SEED=" << seed_ << " GRYPHONET_EVENTS=" << events
              << std::endl;
    RecordProperty("seed", std::to_string(seed_));
    RecordProperty("events", std::to_string(events));

    std::vector<double> weights;
    for (const Weighted& w : kMix) weights.push_back(w.weight);
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    const auto start = std::chrono::steady_clock::now();

    for (event_ = 0; event_ < events; ++event_) {
      checked_.reset();
      Step(kMix[pick(random_)].action);
      driver::ProcessEvents();
      if (checked_) ExpectCellsKeepTheCheck(*checked_);
      if (event_ % 500 == 0) ExpectOnlyProducibleBytes(Texts(), "during play");
      if (HasFailure()) break;
    }
    ExpectOnlyProducibleBytes(Texts(), "at the end");

    // The same seed and count give the same end: a failure can be replayed.
    std::uint64_t digest = 14695981039346656037u;
    for (const AnsiString& text : Texts())
      for (char c : text + '\n') digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211u;
    digest = (digest ^ static_cast<std::uint64_t>(FocusedCell())) * 1099511628211u;

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "[ random   ] " << event_ << " events in " << seconds << " s, " << checks_
              << " checks (bands 18/14-17/10-13/0-9: " << bandsSeen_[0] << "/" << bandsSeen_[1]
              << "/" << bandsSeen_[2] << "/" << bandsSeen_[3] << "), " << bigPastes_
              << " big pastes; end state " << std::hex << digest << std::dec << std::endl;
    if (HasFailure()) {
      std::ostringstream tail;
      for (const std::string& line : log_) tail << "  " << line << "\n";
      ADD_FAILURE() << "stopped at event " << event_ << " with GRYPHONET_SEED=" << seed_
                    << "; the last events:\n"
                    << tail.str();
    }
  }

  long checks_ = 0;
  std::array<long, 4> bandsSeen_{};

 private:
  const int judged_;
  const bool resultLine_;
  std::array<CellFacts, kCellCount + 1> facts_{};
  std::bitset<256> alphabet_;
  std::mt19937 random_;
  std::uint32_t seed_ = 0;
  long event_ = 0;
  long bigPastes_ = 0;
  std::deque<std::string> log_;
  std::optional<Grid> checked_;  // what the event's last check left
};

TEST_F(RandomInputTest, FullEditionChecksAgreeWithTheRecount) {
  const long events = EventsFromEnvironment();
  Play(events);
  if (events >= 10000 && !HasFailure()) {
    EXPECT_GT(checks_, events / 100) << "the mix checks too seldom";
    for (int b = 0; b < 4; ++b)
      EXPECT_GT(bandsSeen_[b], 0) << "no check ended in the band of " << Utf8(kBands[b].word);
  }
}

class FirstEditionRandomInputTest : public RandomInputTest {
 protected:
  FirstEditionRandomInputTest() : RandomInputTest(kFirstEdition, 14, false) {}
};

TEST_F(FirstEditionRandomInputTest, ChecksJudgeOnlyTheFirstFourteenWords) {
  const long events = std::max(1L, EventsFromEnvironment() / 5);
  Play(events);
  if (events >= 2000 && !HasFailure()) {
    EXPECT_GT(checks_, events / 100) << "the mix checks too seldom";
  }
}

}  // namespace

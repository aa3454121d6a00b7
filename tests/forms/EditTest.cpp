// The edit control's text property, change event, case and selection, on real
// widgets.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "Driver.h"
#include "forms/Forms.h"

using driver::Control;
using driver::Key;
using driver::Press;
using driver::Shift;
using driver::Type;
using forms::AnsiString;
using forms::TEdit;
using forms::TForm;

namespace {

class EditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TForm>("TestForm");
    form->SetClientSize(200, 100);
    first = new TEdit(form.get(), "First");
    first->SetBounds(0, 0, 60, 20);
    first->SetCharCase(forms::TEditCharCase::ecUpperCase);
    second = new TEdit(form.get(), "Second");
    second->SetBounds(70, 0, 60, 20);
    second->SetCharCase(forms::TEditCharCase::ecUpperCase);
    first->OnChange = [this](forms::TObject*) { changes.push_back(first->Text()); };
    ASSERT_TRUE(driver::Activate(*form));
    first->SetFocus();
    ASSERT_TRUE(first->Focused());
  }

  // Selects the whole text of the focused cell from the keyboard.
  static void SelectAll() {
    Press(Key::Home);
    Press(Key::End, Shift);
  }

  std::unique_ptr<TForm> form;
  TEdit* first = nullptr;
  TEdit* second = nullptr;
  std::vector<AnsiString> changes;
};

TEST_F(EditTest, ProgramWritesCompareBeforeTheyWrite) {
  first->SetText("АБ");
  first->SetText("АБ");
  first->SetText("");
  first->SetText("");
  EXPECT_EQ(changes, (std::vector<AnsiString>{"АБ", ""}));
}

TEST_F(EditTest, EveryKindOfEditRaisesOneChange) {
  Type(u"ж");
  EXPECT_EQ(changes, std::vector<AnsiString>{"Ж"});
  Type(u"ё");
  Press(Key::Backspace);
  Press(Key::Home);
  Press(Key::Delete);
  EXPECT_EQ(changes, (std::vector<AnsiString>{"Ж", "ЖЁ", "Ж", ""}));

  changes.clear();
  Press(Key::Z, Control);  // undo brings the letter back
  EXPECT_EQ(first->Text(), "Ж");
  EXPECT_EQ(changes.size(), 1u);

  changes.clear();
  driver::SetClipboard(u"щит");
  Press(Key::End);
  Press(Key::V, Control);
  EXPECT_EQ(changes, std::vector<AnsiString>{"ЖЩИТ"}) << "a paste is one change, in upper case";

  changes.clear();
  SelectAll();
  Press(Key::X, Control);
  EXPECT_EQ(changes, std::vector<AnsiString>{""}) << "cut";
  EXPECT_EQ(driver::Clipboard(), u"ЖЩИТ");

  changes.clear();
  Press(Key::Backspace);  // nothing left to delete: no change
  EXPECT_TRUE(changes.empty());
}

TEST_F(EditTest, TypingOverASelectionOfTheSameLetterIsAChange) {
  first->SetText("Е");
  changes.clear();
  SelectAll();
  Type(u"е");
  EXPECT_EQ(first->Text(), "Е");
  EXPECT_EQ(changes, std::vector<AnsiString>{"Е"});
}

TEST_F(EditTest, AWriteInsideAnotherChangeRunsItsHandlerBeforeItReturns) {
  std::vector<std::string> events;
  second->OnChange = [&](forms::TObject*) { events.push_back("second " + second->Text()); };
  first->OnChange = [&](forms::TObject*) {
    events.push_back("first begins");
    second->SetText(first->Text());
    events.push_back("first ends");
  };
  first->SetText("Я");
  EXPECT_EQ(events, (std::vector<std::string>{"first begins", "second Я", "first ends"}));
}

TEST_F(EditTest, UpperCaseAndCodePageApplyToTypedAndPastedText) {
  struct Case {
    const char16_t* typed;
    AnsiString stored;
  };
  const Case cases[] = {
      {u"абвгдеёжзийклмнопрстуфхцчшщъыьэюя", "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"},
      {u"latin 1", "LATIN 1"},
      {u"\u00e9\u4e2d\U0001F600", "???"},
  };
  for (const Case& c : cases) {
    first->SetText("");
    Type(c.typed);
    EXPECT_EQ(first->Text(), c.stored) << "typed";
    first->SetText("");
    driver::SetClipboard(c.typed);
    Press(Key::V, Control);
    EXPECT_EQ(first->Text(), c.stored) << "pasted";
  }
  // Undo still works after converted input.
  first->SetText("");
  Type(u"аб");
  Press(Key::Z, Control);
  EXPECT_NE(first->Text(), "АБ");
}

TEST_F(EditTest, APasteKeepsItsFirstLine) {
  const std::pair<std::u16string, AnsiString> cases[] = {
      {u"ор\nел", "ОР"},
      {u"ор\r\nел", "ОР"},
      {u"\nел", ""},
      // A broken surrogate pair is one unknown character, and the line still ends.
      {std::u16string(u"ор") + char16_t(0xD800) + u"\nел", "ОР?"},
  };
  for (const auto& [pasted, kept] : cases) {
    first->SetText("");
    driver::SetClipboard(pasted);
    Press(Key::V, Control);
    EXPECT_EQ(first->Text(), kept);
  }
}

TEST_F(EditTest, ProgramTextIsNotRaisedToUpperCase) {
  first->SetText("ор");
  EXPECT_EQ(first->Text(), "ор");
}

TEST_F(EditTest, AutoSelectOnKeyboardAndProgramFocusNotOnClick) {
  second->SetText("АБ");
  second->SetFocus();
  EXPECT_EQ(second->SelText(), "АБ") << "program focus";

  first->SetFocus();
  Press(Key::Tab);
  ASSERT_TRUE(second->Focused());
  EXPECT_EQ(second->SelText(), "АБ") << "Tab";

  first->SetFocus();
  driver::Click(*second, 50, 10);
  ASSERT_TRUE(second->Focused());
  EXPECT_EQ(second->SelLength(), 0) << "mouse click";
  EXPECT_EQ(second->SelStart(), 2) << "caret where the click was";
}

// A change handler may move the focus and write texts in any order; the cell
// that has the focus at the end shows what it would after each step on its
// own: its whole text selected when the focus came after the last write, a
// caret after the text when the write came last.
TEST_F(EditTest, FocusMovesInsideAChangeHandlerSelectAsTheyWouldOneByOne) {
  auto* third = new TEdit(form.get(), "Third");
  third->SetBounds(140, 0, 60, 20);
  struct Case {
    const char* name;
    std::function<void()> handler;
    TEdit* focused;
    AnsiString selected;
    int caret;
  };
  const Case cases[] = {
      {"write, then focus",
       [&] {
         second->SetText("АБ");
         second->SetFocus();
       },
       second, "АБ", 0},
      {"focus, then write",
       [&] {
         second->SetFocus();
         second->SetText("АБ");
       },
       second, "", 2},
      {"through another cell and back",
       [&] {
         third->SetText("В");
         third->SetFocus();
         second->SetFocus();
         third->SetText("ГД");
         third->SetFocus();
       },
       third, "ГД", 0},
  };
  for (const Case& c : cases) {
    second->SetText("");
    third->SetText("");
    first->SetText("");
    first->SetFocus();
    first->OnChange = [&](forms::TObject*) { c.handler(); };
    Type(u"ж");
    first->OnChange = nullptr;
    EXPECT_TRUE(c.focused->Focused()) << c.name;
    EXPECT_EQ(c.focused->SelText(), c.selected) << c.name;
    EXPECT_EQ(c.focused->SelStart(), c.caret) << c.name;
  }
}

// What a change handler wrote reads back at once, inside the handler, and
// the player goes on from there: the selection and caret it left, typing
// after it, and an undo that takes back only what came after the write.
TEST_F(EditTest, WritesInsideAChangeHandlerAreThereForReadsTypingAndUndo) {
  struct Case {
    const char* name;
    std::function<void()> handler;
    TEdit* cell;
    int selStart;
    int selLength;
    AnsiString typed;  // after "ы" is typed
  };
  const Case cases[] = {
      {"the typed cell rewritten", [&] { first->SetText("ЩИТ"); }, first, 3, 0, "ЩИТЫ"},
      {"written away and back",
       [&] {
         first->SetText("");
         first->SetText("Ж");
       },
       first, 1, 0, "ЖЫ"},
      {"another cell focused, then written",
       [&] {
         second->SetFocus();
         second->SetText("АБ");
       },
       second, 2, 0, "АБЫ"},
  };
  for (const Case& c : cases) {
    second->SetText("");
    first->SetText("");
    first->SetFocus();
    bool ran = false;
    int selStart = -1, selLength = -1;
    AnsiString text;
    first->OnChange = [&](forms::TObject*) {
      if (std::exchange(ran, true)) return;
      c.handler();
      text = c.cell->Text();
      selStart = c.cell->SelStart();
      selLength = c.cell->SelLength();
    };
    Type(u"ж");
    const AnsiString written = text;
    EXPECT_EQ(selStart, c.selStart) << c.name;
    EXPECT_EQ(selLength, c.selLength) << c.name;
    ASSERT_TRUE(c.cell->Focused()) << c.name;
    Type(u"ы");
    EXPECT_EQ(c.cell->Text(), c.typed) << c.name;
    Press(Key::Z, Control);
    EXPECT_EQ(c.cell->Text(), written) << c.name;
    first->OnChange = nullptr;
  }
}

TEST_F(EditTest, SetFocusChangesNoText) {
  first->SetText("А");
  changes.clear();
  second->SetFocus();
  first->SetFocus();
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(first->Text(), "А");
}

}  // namespace

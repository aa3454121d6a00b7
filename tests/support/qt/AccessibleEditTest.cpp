// What an assistive tool writes into an edit control through its accessible
// editable text (AT-SPI on Linux): it goes in as typing or a paste would, on
// real widgets.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QLineEdit>
#include <functional>
#include <memory>
#include <vector>

#include "Driver.h"
#include "Native.h"
#include "forms/Forms.h"

using forms::AnsiString;
using forms::TEdit;

namespace {

QString Q(const char16_t* text) { return QString::fromUtf16(text); }

class AccessibleEditTest : public ::testing::Test {
 protected:
  // The order matters: the form has to be active before the cell can take the focus, and the cell
  // needs that focus because the undo in the test is sent to whichever widget is focused.
  void SetUp() override {
    form = std::make_unique<forms::TForm>("TestForm");
    form->SetClientSize(200, 100);
    cell = new TEdit(form.get(), "Cell");
    cell->SetBounds(0, 0, 60, 20);
    cell->SetCharCase(forms::TEditCharCase::ecUpperCase);
    // Records the text at each change notification, so a write carried out as a delete followed by
    // an insert would show up as two entries.
    cell->OnChange = [this](forms::TObject*) { changes.push_back(cell->Text()); };
    ASSERT_TRUE(driver::Activate(*form));
    cell->SetFocus();
    ASSERT_TRUE(cell->Focused());
    line = qobject_cast<QLineEdit*>(forms::Widget(cell));
    ASSERT_NE(line, nullptr);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(line);
    ASSERT_NE(accessible, nullptr);
    // The test writes through this interface and not through QLineEdit's own methods, so it takes
    // the path an assistive tool takes.
    editable = accessible->editableTextInterface();
    ASSERT_NE(editable, nullptr);
  }

  std::unique_ptr<forms::TForm> form;
  TEdit* cell = nullptr;
  QLineEdit* line = nullptr;
  QAccessibleEditableTextInterface* editable = nullptr;
  std::vector<AnsiString> changes;
};

TEST_F(AccessibleEditTest, WritesGoInAsAPasteWould) {
  struct Case {
    const char* name;
    AnsiString before;
    std::function<void(QAccessibleEditableTextInterface*)> write;
    AnsiString after;
  };
  // Positions count characters and the end is exclusive: deleteText(1, 3) on ЩИТ leaves Щ. The
  // range 1 to 9 on ЩИ is cut at the text's end, so only И is replaced and the result is ЩИТ.
  const Case cases[] = {
      {"insert, raised to capitals", "ЩТ", [](auto* e) { e->insertText(1, Q(u"и")); }, "ЩИТ"},
      {"a character the code page lacks", "", [](auto* e) { e->insertText(0, Q(u"г中")); }, "Г?"},
      {"replace", "ЩИТ", [](auto* e) { e->replaceText(0, 1, Q(u"л")); }, "ЛИТ"},
      {"delete", "ЩИТ", [](auto* e) { e->deleteText(1, 3); }, "Щ"},
      {"a range past the end", "ЩИ", [](auto* e) { e->replaceText(1, 9, Q(u"ит")); }, "ЩИТ"},
      {"only the first line", "", [](auto* e) { e->insertText(0, Q(u"ор\nел")); }, "ОР"},
  };
  for (const Case& c : cases) {
    cell->SetText(c.before);
    // Setting the starting text may itself be recorded as a change, so the list is emptied after
    // it and before the write under test.
    changes.clear();
    c.write(editable);
    EXPECT_EQ(cell->Text(), c.after) << c.name;
    EXPECT_EQ(forms::FromQt(line->text()), c.after) << c.name << ": what the cell shows";
    EXPECT_EQ(changes, std::vector<AnsiString>{c.after}) << c.name << ": one change";
    // An undo takes back the tool's write alone.
    driver::Press(driver::Key::Z, driver::Control);
    EXPECT_EQ(cell->Text(), c.before) << c.name << ": after an undo";
  }
}

}  // namespace

// The clue window and the hand-over of the focus between the two windows.
#include <gtest/gtest.h>

#include "Crossword.h"

using namespace crossword;
using namespace testing_support;
using forms::AnsiString;

namespace {

// One entry per memo line, the heading first. Adjacent literals join, so a clue split over two
// source lines is still one entry. The comparison is exact, so spacing and punctuation count: clue
// 8 has a space after its dot and the others have none.
const std::vector<AnsiString> kAcross = {
    "По горизонтали:",
    "1.Птица символизирующая власть, великодушие",
    "2.Цвет, который служит символом богатства, справедливости, великодушия",
    "3.Личный знак отличия, который рисуют не на щите, а под щитом или за ним",
    "4.Самая распространенная форма герба в мире",
    "5.Книга, в которой стараются обосновать высокое положение русского царя среди европейских "
    "монархов",
    "6.Предмет венчавший либо шлем, либо непосредственно герб",
    "7.Геральдический мех",
    "8. Условное изображение, являющееся символом и отличительным знаком государства, города, рода "
    "или отдельного лица",
    "9.Цвет, который является символом храбрости, мужества, неустрашимости",
};

// Compared exactly like the list above, including clue 8, which has no dot after its number.
const std::vector<AnsiString> kDown = {
    "По вертикали:",
    "1.Вестник глашатай при дворах феодальных правителей, а также распорядитель на рыцарских "
    "турнирах",
    "2.Верование в тотемы",
    "3.Основной элемент герба произошедший от экипировки рыцаря",
    "4.Мифологическое существо с туловищем льва, орлиными крыльями и головой орла или льва",
    "5.От этого произошло слово геральдика",
    "6.Передача геральдических цветов и мехов в чёрно-белом изображении",
    "7.Символ палатки",
    "8Цвет, который является символом чистоты, невинности",
    "9.Животные, символ независимости",
};

class ClueWindowTest : public CrosswordTest {
 protected:
  // Activation may arrive some time after the click or key press that asked for it, so the state
  // is polled. The result is returned for the caller to assert, because later key presses would
  // otherwise go to the wrong window.
  bool WaitActive(forms::TForm* form) {
    return driver::WaitUntil([form] { return form->Active(); });
  }
};

TEST_F(ClueWindowTest, TextsAndSettings) {
  EXPECT_EQ(Form4().Memo1->Lines(), kAcross);
  EXPECT_EQ(Form4().Memo2->Lines(), kDown);
  EXPECT_EQ(Form4().Caption(), "Задания коссворда");
  EXPECT_EQ(Form4().Left(), 239);
  EXPECT_EQ(Form4().Top(), 187);
  EXPECT_EQ(Form4().ClientWidth(), kCluesClientWidth);
  EXPECT_EQ(Form4().ClientHeight(), kCluesClientHeight);
  EXPECT_FALSE(Form4().Visible()) << "hidden until asked for";
  EXPECT_EQ(Form4().Button1->Caption(), "Кроссворд");

  const auto bounds = [](forms::TControl* c) {
    return std::vector<int>{c->Left(), c->Top(), c->Width(), c->Height()};
  };
  // The memos share left edge and width. The first ends at y = 201 (48 + 153), which leaves 31
  // pixels before the second starts at 232.
  EXPECT_EQ(bounds(Form4().Button1), (std::vector<int>{8, 8, 129, 25}));
  EXPECT_EQ(bounds(Form4().Memo1), (std::vector<int>{8, 48, 657, 153}));
  EXPECT_EQ(bounds(Form4().Memo2), (std::vector<int>{8, 232, 657, 153}));
  const std::vector<forms::TWinControl*> order = {Form4().Button1, Form4().Memo1, Form4().Memo2};
  EXPECT_EQ(Form4().TabOrder(), order);
}

TEST_F(ClueWindowTest, FocusGoesBackAndForthToTheLastControl) {
  driver::Click(*Form1().Button2);
  ASSERT_TRUE(WaitActive(&Form4()));
  EXPECT_TRUE(Form4().Visible());
  EXPECT_EQ(Form4().ActiveControl(), Form4().Button1) << "first showing: the first control";

  // Return acts on the focused button, which is why the active control is checked first.
  driver::Press(driver::Key::Return);  // "Кроссворд"
  ASSERT_TRUE(WaitActive(&Form1()));
  EXPECT_TRUE(Form4().Visible()) << "the clues stay open";
  EXPECT_EQ(Form1().ActiveControl(), Form1().Button2) << "back on the button that was clicked";
  // Button2 stands just before Edit8 in the tab order, so one Tab shows that the focus really
  // returned to the button.
  driver::Press(driver::Key::Tab);
  EXPECT_EQ(FocusedCell(), 8);

  // The player clicks into a cell, then into the clue window, and comes back
  // with "Кроссворд".
  Cell(8)->SetText("О");
  // A click places the caret without selecting. The zero selection length is the baseline for the
  // last check, where the same cell has its text selected although nobody clicked it.
  ClickCell(8);
  EXPECT_EQ(Cell(8)->SelLength(), 0);
  ASSERT_TRUE(driver::Activate(Form4()));
  driver::Click(*Form4().Button1);
  ASSERT_TRUE(WaitActive(&Form1()));
  EXPECT_EQ(FocusedCell(), 8);
  EXPECT_EQ(Cell(8)->SelText(), "О") << "the returning focus selects the text";
}

TEST_F(ClueWindowTest, ClosingTheClueWindowOnlyHidesItWithItsText) {
  driver::Click(*Form1().Button2);
  ASSERT_TRUE(WaitActive(&Form4()));
  driver::Click(*Form4().Memo1, 20, 140);
  driver::Type(u"заметка");
  // The lines are read back after typing, so the later comparison does not depend on where the
  // click put the caret. The next check makes sure that the typing changed something.
  const auto typed = Form4().Memo1->Lines();
  EXPECT_NE(typed, kAcross);
  // The new place differs from the starting one at 239, 187, so finding 300 after reopening shows
  // that the window was hidden and shown again, not built anew.
  Form4().SetPosition(300, 200);
  Form4().Close();
  EXPECT_FALSE(Form4().Visible());
  EXPECT_TRUE(Form1().Visible());

  driver::Click(*Form1().Button2);
  ASSERT_TRUE(WaitActive(&Form4()));
  EXPECT_EQ(Form4().Memo1->Lines(), typed);
  EXPECT_EQ(Form4().Left(), 300);
  // The first showing focuses Button1. Here the memo used before closing gets the focus back, so
  // the window remembers its last control.
  EXPECT_EQ(Form4().ActiveControl(), Form4().Memo1);
}

TEST_F(ClueWindowTest, EnterInAMemoMakesANewLineAndTabMovesOn) {
  driver::Click(*Form1().Button2);
  ASSERT_TRUE(WaitActive(&Form4()));
  Form4().Memo2->SetFocus();
  // Only the growth by one line is checked, so the result does not depend on the caret's position
  // in the memo.
  const std::size_t lines = Form4().Memo2->Lines().size();
  driver::Press(driver::Key::Return);
  EXPECT_EQ(Form4().Memo2->Lines().size(), lines + 1);
  driver::Press(driver::Key::Tab);
  // Memo2 is the last stop in the tab order, so Tab wraps to the first one. It also shows that the
  // memo does not take Tab as text.
  EXPECT_EQ(Form4().ActiveControl(), Form4().Button1);
}

}  // namespace

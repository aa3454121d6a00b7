// The crossword window laid out from the word table, against the designer's
// grids and tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "Crossword.h"
#include "WordTable.h"

using namespace crossword;
using namespace testing_support;

namespace {

// The solved grid: a letter per word cell, '*' for the filler, '.' empty.
const char* const kSolvedGrid[kRows] = {
    ". . . . . . . . . . . . Г .", ". . . . . . . . . . О Р Е Л", ". . . . . . . . . . . . Р .",
    ". . . . З О Л О Т О Й . О .", ". . . . . . . . О . . . Л .", ". . . . . . . . Т . . . Ь .",
    ". . Г . . . К Л Е Й Н О Д .", ". . Р . Г . . . М . . . . .", ". . И . Л . . . И . . Щ . .",
    ". . Ф Р А Н Ц У З С К И Й .", ". . О . Ш . . . М . . Т . .", ". . Н . А . Ш . . . . . . .",
    ". . . . Т И Т У Л Я Р Н И К", ". . . . А . Р . . . . . . О", ". . . . Й . И . . М . . . Ш",
    ". . . . . . Х . . А . . . К", ". . . . . К О Р О Н А . . А", ". . . . С * В . . Т . . . .",
    ". . . Б Е Л К А . И . . . .", ". . . . Р . А . . Я . . . .", ". . . . Е . . . . . . . . .",
    ". . . . Б . . . . . . . . .", ". . Г Е Р Б . . . . . . . .", ". . . . Я . . . . . . . . .",
    "К Р А С Н Ы Й . . . . . . .", ". . . . Ы . . . . . . . . .", ". . . . Й . . . . . . . . .",
};

// The same grid by cell number.
const char* const kNameGrid[kRows] = {
    "  .   .   .   .   .   .   .   .   .   .   .   .   1   .",
    "  .   .   .   .   .   .   .   .   .   .   8   9   2  10",
    "  .   .   .   .   .   .   .   .   .   .   .   .   3   .",
    "  .   .   .   .  21  22  23  24  17  25  26   .   4   .",
    "  .   .   .   .   .   .   .   .  18   .   .   .   5   .",
    "  .   .   .   .   .   .   .   .  19   .   .   .   6   .",
    "  .   .  42   .   .   .  16  15  14  13  12  11   7   .",
    "  .   .  43   .  47   .   .   .  20   .   .   .   .   .",
    "  .   .  44   .  48   .   .   .  27   .   .  40   .   .",
    "  .   .  30  31  32  33  34  35  28  36  37  38  39   .",
    "  .   .  45   .  49   .   .   .  29   .   .  41   .   .",
    "  .   .  46   .  50   .  63   .   .   .   .   .   .   .",
    "  .   .   .   .  51  54  55  56  57  58  59  60  61  62",
    "  .   .   .   .  52   .  64   .   .   .   .   .   .  71",
    "  .   .   .   .  53   .  65   .   .  81   .   .   .  72",
    "  .   .   .   .   .   .  66   .   .  82   .   .   .  73",
    "  .   .   .   .   .  75  67  76  77  78  79   .   .  74",
    "  .   .   .   .  90  80  68   .   .  83   .   .   .   .",
    "  .   .   .  86  87  88  69  89   .  84   .   .   .   .",
    "  .   .   .   .  91   .  70   .   .  85   .   .   .   .",
    "  .   .   .   .  92   .   .   .   .   .   .   .   .   .",
    "  .   .   .   .  93   .   .   .   .   .   .   .   .   .",
    "  .   .  99 100  94 101   .   .   .   .   .   .   .   .",
    "  .   .   .   .  95   .   .   .   .   .   .   .   .   .",
    "102 103 104 105  96 106 107   .   .   .   .   .   .   .",
    "  .   .   .   .  97   .   .   .   .   .   .   .   .   .",
    "  .   .   .   .  98   .   .   .   .   .   .   .   .   .",
};

// Splits a grid row at white space. Runs of blanks count as one separator, so the padding that
// lines up one-, two- and three-digit cell numbers adds no empty items.
std::vector<std::string> Split(const std::string& row) {
  std::istringstream in(row);
  std::vector<std::string> items;
  for (std::string item; in >> item;) items.push_back(item);
  return items;
}

// Squares by the pixel places of the window's cells.
class LayoutTest : public CrosswordTest {
 protected:
  // Turns the pixel place of each cell into a (column, row) pair and maps it to the cell number. A
  // cell off the pitch or on a taken square is reported by number, but the walk goes on, so one
  // run shows every misplaced cell.
  std::map<std::pair<int, int>, int> CellsBySquare() {
    std::map<std::pair<int, int>, int> squares;
    for (int n = 1; n <= kCellCount; ++n) {
      const int left = Cell(n)->Left() - kGridLeft;
      const int top = Cell(n)->Top() - kGridTop;
      EXPECT_EQ(left % kPitch, 0) << "Edit" << n;
      EXPECT_EQ(top % kPitch, 0) << "Edit" << n;
      // emplace keeps the first cell on a square and returns false for a second one.
      EXPECT_TRUE(squares.emplace(std::pair{left / kPitch, top / kPitch}, n).second)
          << "Edit" << n << " shares a square";
    }
    return squares;
  }
};

TEST_F(LayoutTest, CellsStandOnTheDesignersGrids) {
  const auto squares = CellsBySquare();
  // Together with the walk below this rules out stray cells: a cell outside the grid would leave
  // one of the named squares without a cell.
  ASSERT_EQ(squares.size(), 107u);
  for (int row = 0; row < kRows; ++row) {
    const auto names = Split(kNameGrid[row]);
    const auto letters = Split(kSolvedGrid[row]);
    ASSERT_EQ(names.size(), static_cast<std::size_t>(kColumns));
    for (int column = 0; column < kColumns; ++column) {
      const auto found = squares.find({column, row});
      // A dot marks a square that must stay free. The continue also keeps the lookup result from
      // being dereferenced when nothing was found.
      if (names[column] == ".") {
        EXPECT_EQ(found, squares.end()) << "column " << column << " row " << row;
        continue;
      }
      ASSERT_NE(found, squares.end()) << "column " << column << " row " << row;
      EXPECT_EQ(std::to_string(found->second), names[column]);
      const auto& places = PlacesOf(found->second);
      // The star stands for the filler, which must have no place in any word.
      if (letters[column] == "*") {
        EXPECT_EQ(found->second, kFillerCell);
        EXPECT_TRUE(places.empty());
      } else {
        ASSERT_FALSE(places.empty());
        // A crossing is checked through both of its words. Edit2, for instance, is letter 1 of
        // Down 1 and letter 2 of Across 1, counted from zero, and both must give Е.
        for (const Place& place : places)
          EXPECT_EQ(std::string(1, Words()[place.word].answer[place.letter]), letters[column])
              << "Edit" << found->second;
      }
    }
  }
}

TEST_F(LayoutTest, WordTableHasItsCrossingsAndLetterPlaces) {
  int places = 0;
  for (const Word& word : Words()) {
    EXPECT_EQ(word.cells.size(), word.answer.size());
    places += static_cast<int>(word.cells.size());
  }
  // 106 word cells (107 less the filler) plus 17 crossings, which are counted once for each of
  // their two words, make 123.
  EXPECT_EQ(places, 123);
  const std::vector<int> crossings = {2,  7,  14, 17, 28, 30, 32, 38, 51,
                                      55, 62, 67, 69, 78, 87, 94, 96};
  // The vectors are compared in order, so CrossingCells() has to return the cell numbers
  // ascending.
  EXPECT_EQ(CrossingCells(), crossings);
  for (int cell : crossings) {
    const auto& p = PlacesOf(cell);
    ASSERT_EQ(p.size(), 2u);
    // Two words through one cell must run in different directions. Two in the same direction would
    // overlap instead of crossing.
    EXPECT_NE(Words()[p[0].word].direction, Words()[p[1].word].direction);
  }
}

TEST_F(LayoutTest, CellSizesAndSettings) {
  for (int n = 1; n <= kCellCount; ++n) {
    EXPECT_EQ(Cell(n)->Width(), 17);
    // Edit1 and Edit27 are one pixel taller than the other cells.
    EXPECT_EQ(Cell(n)->Height(), n == 1 || n == 27 ? 17 : 16) << "Edit" << n;
    EXPECT_EQ(Cell(n)->CharCase(), forms::TEditCharCase::ecUpperCase);
    EXPECT_TRUE(Cell(n)->AutoSelect());
    EXPECT_EQ(Cell(n)->Text(), "");
    EXPECT_EQ(Cell(n)->Tag, 0);
    EXPECT_EQ(Cell(n)->Name(), "Edit" + std::to_string(n));
  }
  // Inside the border, away from the caret.
  const auto inside = [](forms::TEdit* cell) {
    // The grabbed picture is in device pixels, so the design point (11, 8) is scaled by the
    // density before it is read.
    const driver::Image shown = driver::Grab(*cell);
    const double density = driver::Density();
    return shown.At(static_cast<int>(11 * density), static_cast<int>(8 * density));
  };
  // The filler has the same grey as the window, 0xE2 or 226 per channel, while an ordinary cell is
  // white.
  EXPECT_EQ(inside(Cell(kFillerCell)), 0xE2E2E2u);
  EXPECT_EQ(inside(Cell(1)), 0xFFFFFFu);
}

TEST_F(LayoutTest, LabelsPicturesAndButtonsStandAtTheirPlaces) {
  struct Expected {
    int label;
    const char* caption;
    int x, y;
  };
  // The label number is not the clue number: Label4 shows 2 and Label3 shows 3. Each digit from 1
  // to 9 occurs twice, once for an across and once for a down word.
  const Expected labels[] = {
      {1, "1", 392, 24},   {2, "1", 360, 40},   {3, "3", 294, 120},  {4, "2", 336, 56},
      {5, "2", 264, 72},   {6, "4", 232, 168},  {7, "3", 376, 152},  {8, "4", 240, 104},
      {9, "5", 272, 120},  {10, "5", 264, 216}, {11, "6", 304, 184}, {12, "9", 416, 200},
      {13, "6", 288, 264}, {14, "8", 264, 288}, {15, "7", 248, 312}, {16, "7", 344, 248},
      {17, "8", 232, 376}, {18, "9", 200, 408},
  };
  for (const Expected& e : labels) {
    forms::TLabel* label = Form1().Label(e.label);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Name(), "Label" + std::to_string(e.label));
    EXPECT_EQ(label->Caption(), e.caption);
    EXPECT_EQ(label->Left(), e.x) << label->Name();
    EXPECT_EQ(label->Top(), e.y) << label->Name();
    // Sized to one digit of the window font; the substitute face is a pixel
    // shorter than the design's.
    EXPECT_EQ(label->Width(), 6);
    EXPECT_GE(label->Height(), 12);
    EXPECT_LE(label->Height(), 13);
  }

  // From top to bottom the order is Image3, Image2, Image1. They stand 176 pixels apart and are
  // 170 high, which leaves gaps of 6. The left edge at -8 puts the first eight pixel columns
  // outside the window.
  const std::tuple<forms::TImage*, int> pictures[] = {
      {Form1().Image3, 0}, {Form1().Image2, 176}, {Form1().Image1, 352}};
  for (const auto& [image, top] : pictures) {
    EXPECT_EQ(image->Left(), -8);
    EXPECT_EQ(image->Top(), top);
    EXPECT_EQ(image->Width(), 142);
    EXPECT_EQ(image->Height(), 170);
  }
  EXPECT_EQ(Form1().Image1->Top() + Form1().Image1->Height(), 522) << "last row is y = 521";

  EXPECT_EQ(Form1().Button1->Caption(), "Проверить");
  EXPECT_EQ(Form1().Button2->Caption(), "Задания");
  const auto bounds = [](forms::TControl* c) {
    return std::vector<int>{c->Left(), c->Top(), c->Width(), c->Height()};
  };
  // Button1 ends at x = 249 (136 + 113), 7 pixels before Button2 starts.
  EXPECT_EQ(bounds(Form1().Button1), (std::vector<int>{136, 8, 113, 25}));
  EXPECT_EQ(bounds(Form1().Button2), (std::vector<int>{256, 8, 105, 25}));

  // The pointer is null in an edition without a result line, so it is asserted before the lines
  // below use it.
  ASSERT_NE(Form1().LabMark, nullptr);
  EXPECT_EQ(Form1().LabMark->Left(), 128);
  EXPECT_EQ(Form1().LabMark->Top(), 480);
  EXPECT_EQ(Form1().LabMark->Caption(), "");
}

TEST_F(LayoutTest, DrawingOrderPutsCellsAndButtonsOverLabelsAndPictures) {
  const auto& controls = Form1().Controls();
  const std::vector<const forms::TControl*> stack = driver::DrawingOrder(Form1());
  ASSERT_EQ(stack.size(), controls.size());
  // Position in the stack, where a larger number means drawn later and so on top. A control that
  // is not in the stack would get the stack's size and seem topmost.
  auto depth = [&](forms::TControl* c) {
    return std::find(stack.begin(), stack.end(), c) - stack.begin();
  };
  // The expected order from the bottom up. The pictures come between Label5 and Label6, so it does
  // not simply follow the label numbers.
  std::vector<forms::TControl*> drawn;
  for (int n = 1; n <= 5; ++n) drawn.push_back(Form1().Label(n));
  drawn.insert(drawn.end(), {Form1().Image1, Form1().Image2, Form1().Image3});
  for (int n = 6; n <= 18; ++n) drawn.push_back(Form1().Label(n));
  drawn.push_back(Form1().LabMark);
  // Comparing neighbours is enough, since a rising chain orders the whole list.
  for (std::size_t i = 1; i < drawn.size(); ++i)
    EXPECT_LT(depth(drawn[i - 1]), depth(drawn[i])) << drawn[i]->Name();
  for (forms::TControl* c : controls) {
    // Cells and buttons are the TWinControl descendants here. LabMark is the topmost of the drawn
    // controls, so lying above it means lying above all the labels and pictures.
    if (dynamic_cast<forms::TWinControl*>(c)) {
      EXPECT_GT(depth(c), depth(Form1().LabMark)) << c->Name();
    }
  }
}

TEST_F(LayoutTest, WindowSettings) {
  EXPECT_EQ(Form1().Caption(), "Кроссворд по теме: Герб Грифоновых");
  EXPECT_EQ(Form1().ClientWidth(), kCrosswordClientWidth);
  EXPECT_EQ(Form1().ClientHeight(), kCrosswordClientHeight);
  EXPECT_GE(Form1().ClientWidth(), 432 + 8) << "room right of the grid";
  EXPECT_GE(Form1().ClientHeight(), 521 + 8) << "room below the pictures";
  // The window's own colour, right of the grid.
  const driver::Image window = driver::Grab(Form1());
  const double density = driver::Density();
  EXPECT_EQ(window.At(static_cast<int>(460 * density), static_cast<int>(300 * density)), 0xE2E2E2u);
  // The result line is written in a larger face than the clue numbers.
  Form1().LabMark->SetCaption("8");
  // One digit is compared with one digit, so the difference comes from the font and not from the
  // length of the text.
  EXPECT_GT(Form1().LabMark->Height(), Form1().Label(1)->Height());
  EXPECT_GT(Form1().LabMark->Width(), Form1().Label(1)->Width());
}

TEST_F(LayoutTest, ChangeHandlersOnExactlyTheCellsThatLeadOn) {
  // Sixteen of these are last cells of words, and the other is the filler, Edit80. Edit7 ends two
  // words, Down 1 and Across 3. Edit62 is missing although it ends Across 5, because it also
  // starts Down 9 and so leads on.
  const std::set<int> withoutRule = {7,  10, 26, 29, 39, 41, 46,  53, 70,
                                     74, 79, 80, 85, 89, 98, 101, 107};
  int handled = 0;
  for (int n = 1; n <= kCellCount; ++n) {
    const bool has = static_cast<bool>(Cell(n)->OnChange);
    EXPECT_EQ(has, !withoutRule.count(n)) << "Edit" << n;
    handled += has;
  }
  // 107 cells less the 17 above.
  EXPECT_EQ(handled, 90);
  EXPECT_TRUE(Form1().Button1->OnClick);
  EXPECT_TRUE(Form1().Button2->OnClick);
}

class TabOrderTest : public CrosswordTest {};

TEST_F(TabOrderTest, FocusStartsInTheFirstCell) { EXPECT_EQ(FocusedCell(), 1); }

TEST_F(TabOrderTest, TabWalksAllStopsAndWraps) {
  // The stops do not follow the cell numbers throughout. Button1 comes after Edit7, and Button2
  // and then Edit8 come after Edit16.
  std::vector<std::string> expected;
  for (int n = 1; n <= 7; ++n) expected.push_back("Edit" + std::to_string(n));
  expected.push_back("Button1");
  for (int n = 9; n <= 16; ++n) expected.push_back("Edit" + std::to_string(n));
  expected.push_back("Button2");
  expected.push_back("Edit8");
  for (int n = 17; n <= 107; ++n) expected.push_back("Edit" + std::to_string(n));
  // 107 cells and two buttons. This guards the expected list itself before the window is compared
  // with it.
  ASSERT_EQ(expected.size(), 109u);

  std::vector<std::string> order;
  for (forms::TWinControl* c : Form1().TabOrder()) order.push_back(c->Name());
  EXPECT_EQ(order, expected);

  auto focusedName = [&] {
    forms::TWinControl* active = Form1().ActiveControl();
    // Without an active control the name is "none", so a lost focus shows up as a readable
    // mismatch instead of a null dereference.
    return active ? active->Name() : std::string("none");
  };
  ASSERT_EQ(focusedName(), "Edit1");
  // The loop includes i = 109, where the remainder is 0, so the last Tab must wrap from Edit107 to
  // Edit1.
  for (std::size_t i = 1; i <= expected.size(); ++i) {
    driver::Press(driver::Key::Tab);
    // Asserted, because after one wrong stop the following steps would most likely fail as well
    // and bury the first cause.
    ASSERT_EQ(focusedName(), expected[i % expected.size()]) << "Tab number " << i;
  }
  // The focus is on Edit1 again here. The decrement happens in the condition, so the first
  // Shift+Tab expects index 108, Edit107, and the last one index 0.
  for (std::size_t i = expected.size(); i-- > 0;) {
    driver::Press(driver::Key::Tab, driver::Shift);
    ASSERT_EQ(focusedName(), expected[i]) << "Shift+Tab to " << expected[i];
  }
}

}  // namespace

// The full and the first edition, built from the same window code.
#include <gtest/gtest.h>

#include "Bitmap.h"
#include "Crossword.h"

using namespace crossword;
using namespace testing_support;

namespace {

// What a test expects of one edition, written out here as plain values instead of being read from
// the Edition, so that a changed edition table is noticed.
struct EditionFacts {
  const Edition* edition;
  int crosswordLeft, crosswordTop, cluesLeft, cluesTop;
  const char* icon;  // the picture both windows show
  bool resultLine;
  std::vector<int> cellsWithRules;
  int edit28AfterAClick;  // where a letter typed into a clicked Edit28 leads
};

std::vector<int> AllCellsWithRules() {
  std::vector<int> cells;
  // These 17 cells have no rule, which leaves 90 of the 107. LayoutTest.cpp lists the same cells,
  // so a change to the rules has to be made in both places.
  for (int n = 1; n <= kCellCount; ++n)
    if (!std::set<int>{7, 10, 26, 29, 39, 41, 46, 53, 70, 74, 79, 80, 85, 89, 98, 101, 107}.count(
            n))
      cells.push_back(n);
  return cells;
}

// Values follow the field order of EditionFacts. The first edition lists 25 cells with rules, and
// its Edit28 leads along Across 4 to Edit36, where the full edition leads down to Edit29.
const EditionFacts kEditions[] = {
    {&kFullEdition, 136, 130, 239, 187, "griffin-icon.bmp", true, AllCellsWithRules(), 29},
    {&kFirstEdition,
     235,
     95,
     191,
     295,
     "app-icon.bmp",
     false,
     {1, 2, 3, 4, 5, 6, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 27, 28},
     36},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EditionFacts. Without it a failure would print the parameter as raw bytes.
void PrintTo(const EditionFacts& facts, std::ostream* out) { *out << facts.edition->program; }

class EditionTest : public CrosswordTest, public ::testing::WithParamInterface<EditionFacts> {
 protected:
  // GoogleTest sets the parameter before it constructs the fixture, so GetParam() can already
  // choose the edition handed to the base class.
  EditionTest() : CrosswordTest(*GetParam().edition) {}

  static std::vector<std::uint32_t> Picture(const std::string& file) {
    std::string error;
    const auto bmp =
        bitmap::parseBmp(bitmap::readFile(std::string(ASSET_DIR) + "/" + file), &error);
    EXPECT_TRUE(bmp) << file << ": " << error;
    // An unreadable file fails the test through the check above and yields no pixels, so the
    // function does not dereference an empty result.
    return bmp ? bitmap::RgbPixels(*bmp) : std::vector<std::uint32_t>{};
  }

  static bool ShowsPicture(forms::TForm* form, const char* file) {
    const driver::Image shown = driver::WindowIcon(*form);
    return shown.width == 32 && shown.height == 32 && shown.pixels == Picture(file);
  }
};

TEST_P(EditionTest, WindowsAndControlsDifferOnlyWhereTheEditionsDo) {
  const EditionFacts& facts = GetParam();
  EXPECT_EQ(Form1().Left(), facts.crosswordLeft);
  EXPECT_EQ(Form1().Top(), facts.crosswordTop);
  EXPECT_EQ(Form4().Left(), facts.cluesLeft);
  EXPECT_EQ(Form4().Top(), facts.cluesTop);
  EXPECT_EQ(Form1().ClientWidth(), kCrosswordClientWidth);
  EXPECT_EQ(Form4().ClientWidth(), kCluesClientWidth);
  // If the two pictures were equal, the icon checks below could not tell the editions apart.
  ASSERT_NE(Picture("griffin-icon.bmp"), Picture("app-icon.bmp"));
  // With this application icon set, the full edition must still show its griffin, while the first
  // edition is expected to show the application's picture.
  forms::Application->SetIcon("app-icon.bmp");
  EXPECT_TRUE(ShowsPicture(&Form1(), facts.icon));
  EXPECT_TRUE(ShowsPicture(&Form4(), facts.icon));
  EXPECT_EQ(Form1().LabMark != nullptr, facts.resultLine);
  EXPECT_EQ(Form1().FindComponent("LabMark") != nullptr, facts.resultLine);
  // 107 cells, 18 clue labels, 3 pictures and 2 buttons make 130. The result line is the 131st.
  EXPECT_EQ(Form1().Controls().size(), facts.resultLine ? 131u : 130u);

  std::vector<int> withRules;
  for (int n = 1; n <= kCellCount; ++n)
    if (Cell(n)->OnChange) withRules.push_back(n);
  EXPECT_EQ(withRules, facts.cellsWithRules);
}

TEST_P(EditionTest, Edit28AfterAClick) {
  ClickCell(28);
  TypeAnsi("з");
  EXPECT_EQ(FocusedCell(), GetParam().edit28AfterAClick);
  EXPECT_EQ(Cell(28)->Tag, 0);
}

// Both editions end in Edit29. In the first one a clicked Edit28 leads to Edit36, so here the way
// in through Down 2 must decide the direction.
TEST_P(EditionTest, Down2TypedFromItsFirstCellEndsInEdit29) {
  TypeWord(Down(2));
  EXPECT_EQ(FocusedCell(), 29);
}

// The program name becomes the test's suffix, so it may hold only characters that GoogleTest
// accepts in test names.
INSTANTIATE_TEST_SUITE_P(BothEditions, EditionTest, ::testing::ValuesIn(kEditions),
                         [](const ::testing::TestParamInfo<EditionFacts>& param) {
                           return std::string(param.param.edition->program);
                         });

class FirstEditionTest : public CrosswordTest {
 protected:
  FirstEditionTest() : CrosswordTest(kFirstEdition) {}
};

TEST_F(FirstEditionTest, Across4MovesOnlyOutOfEdit28) {
  // Of these cells just Edit28, the crossing with Down 2, has a rule in this edition. The focus
  // stays in the others.
  for (int cell : Words()[Across(4)].cells) {
    ClickCell(cell);
    TypeAnsi("ы");
    EXPECT_EQ(FocusedCell(), cell == 28 ? 36 : cell) << "Edit" << cell;
  }
}

TEST_F(FirstEditionTest, ACheckJudgesTheFirst14WordsAndShowsNothing) {
  // Across 7 is never judged; its cell Edit69 is judged as part of Down 6.
  for (bool down6Right : {true, false}) {
    WriteSolution();
    WriteWord(Across(7), "БАЛКИ");
    // Edit63 is the first cell of Down 6. A wrong letter there empties that word, including the К
    // it shares with Across 7 in Edit69, while the other letters of Across 7 stay.
    if (!down6Right) Cell(63)->SetText("Щ");
    Check();
    EXPECT_EQ(Cell(86)->Text(), "Б");
    EXPECT_EQ(Cell(87)->Text(), "А");
    EXPECT_EQ(Cell(88)->Text(), "Л");
    EXPECT_EQ(Cell(89)->Text(), "И");
    EXPECT_EQ(Cell(69)->Text(), down6Right ? "К" : "") << "Edit69";
    EXPECT_EQ(Cell(63)->Text(), down6Right ? "Ш" : "");
  }
}

TEST_F(FirstEditionTest, ARightGridChecksWithoutAChangeOrAText) {
  WriteSolution();
  int changes = 0;
  // Counters go in after the solution is written, so only changes made by the check count. Cells
  // without a rule get one as well.
  for (int n = 1; n <= kCellCount; ++n) {
    forms::TNotifyEvent rule = Cell(n)->OnChange;
    Cell(n)->OnChange = [&changes, rule](forms::TObject* sender) {
      ++changes;
      if (rule) rule(sender);
    };
  }
  driver::Click(*Form1().Button1);
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(Form1().Button1->Focused());
  for (forms::TControl* control : Form1().Controls()) {
    if (auto* label = dynamic_cast<forms::TLabel*>(control)) {
      EXPECT_EQ(label->Caption().size(), 1u) << "only the clue numbers";
    }
  }
}

TEST_F(FirstEditionTest, WrongWordsBeyondTheFourteenthStay) {
  WriteWord(Down(8), "ЖЖЖЖЖЖЖЖЖЖ");
  // The two words cross in Edit96. The checks below cover the first cell of Down 8, this crossing
  // and the last cell of Across 9.
  WriteWord(Across(9), "ЖЖЖЖЖЖЖ");
  Check();
  EXPECT_EQ(Cell(90)->Text(), "Ж");
  EXPECT_EQ(Cell(96)->Text(), "Ж");
  EXPECT_EQ(Cell(107)->Text(), "Ж");
}

}  // namespace

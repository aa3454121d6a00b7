// The checker: judging, clearing, refilling, grading and the result line.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "Crossword.h"

using namespace crossword;
using namespace testing_support;
using forms::AnsiString;

namespace {

// Expected text of the result line. The noun keeps one form whatever the count, so Line(1,
// "плохо") still contains "1 слов".
AnsiString Line(int count, const char* grade) {
  return "Вы правильно ввели " + std::to_string(count) + " слов. Ваша оценка - " + grade;
}

class CheckerTest : public CrosswordTest {
 protected:
  // Counts every change event of the cell, keeping its rule.
  void CountChanges(int cell) {
    // The old rule is saved before OnChange is replaced and runs after the count, so markers and
    // focus react as they do in play.
    forms::TNotifyEvent rule = Cell(cell)->OnChange;
    Cell(cell)->OnChange = [this, cell, rule](forms::TObject* sender) {
      ++changes[cell];
      if (rule) rule(sender);
    };
  }

  // Every word cell holds its answer letter when one of its words is right,
  // else nothing.
  void ExpectOnlyRightWordsRemain(const std::set<int>& rightWords) {
    for (int cell = 1; cell <= kCellCount; ++cell) {
      if (cell == kFillerCell) continue;
      AnsiString expected;
      // A crossing cell has two places, and one right word is enough to keep its letter. When both
      // words are right they agree on it, so the order of the places does not matter.
      for (const Place& place : PlacesOf(cell))
        if (rightWords.count(place.word))
          expected = Words()[place.word].answer.substr(place.letter, 1);
      EXPECT_EQ(Cell(cell)->Text(), expected) << "Edit" << cell;
    }
  }

  std::map<int, int> changes;
};

// Edit2 lies on Down 1 and on Across 1, where орех is wrong in its last letter. Edit7 lies on Down
// 1 and on Across 3, which has no other letter filled. Both cells are emptied for the wrong word
// and refilled for the right one, hence two changes apiece.
TEST_F(CheckerTest, WorkedExampleOfOneRightAndOneWrongWord) {
  TypeWord(Down(1));
  ClickCell(8);
  TypeAnsi("орех");
  for (int cell : {2, 7}) CountChanges(cell);
  Check();
  ExpectOnlyRightWordsRemain({Down(1)});
  EXPECT_EQ(changes[2], 2);
  EXPECT_EQ(changes[7], 2);
  EXPECT_EQ(ResultLine(), Line(1, "плохо"));
}

TEST_F(CheckerTest, GradeBands) {
  // The counts sit on both sides of the limits at 10, 14 and 18, so a limit shifted by one fails
  // here.
  const std::pair<int, const char*> bands[] = {
      {0, "плохо"},   {9, "плохо"},   {10, "неплохо"}, {13, "неплохо"},
      {14, "хорошо"}, {17, "хорошо"}, {18, "отлично"},
  };
  for (const auto& [solved, grade] : bands) {
    // The previous check leaves its right words standing, so the grid is emptied before the next
    // count is set up.
    for (int n = 1; n <= kCellCount; ++n) Cell(n)->SetText("");
    for (int w = 0; w < solved; ++w) WriteWord(w, AnsiString(Words()[w].answer));
    Check();
    EXPECT_EQ(ResultLine(), Line(solved, grade));
    EXPECT_EQ(GradeWord(solved), grade);
  }
}

TEST_F(CheckerTest, WhatCountsAsARightLetter) {
  struct Case {
    const char* edit2;  // the crossing of Down 1 and Across 1, answer Е
    bool right;
  };
  const Case cases[] = {
      {"Е", true},   {"е", true},   {"Ё", false},  {"ё", false}, {"E", false},
      {"ЕЕ", false}, {"Е ", false}, {" Е", false}, {"", false},
  };
  // The cases share one window. Writing both words again restores the cells that a wrong case
  // emptied.
  for (const Case& c : cases) {
    WriteWord(Down(1), "герольд");
    WriteWord(Across(1), "орел");
    // This has to follow both WriteWord calls, since each of them also writes Edit2.
    Cell(2)->SetText(c.edit2);
    Check();
    if (c.right) {
      ExpectOnlyRightWordsRemain({Down(1), Across(1)});
      EXPECT_EQ(ResultLine(), Line(2, "плохо"));
    } else {
      // Edit2 belongs to both words, so one bad letter there costs both and the whole grid ends
      // empty.
      ExpectOnlyRightWordsRemain({});
      EXPECT_EQ(ResultLine(), Line(0, "плохо"));
    }
  }
}

TEST_F(CheckerTest, LowerCaseRightLettersComeBackInCapitals) {
  WriteWord(Across(4), "французский");
  Check();
  EXPECT_EQ(Cell(30)->Text(), "Ф");
  EXPECT_EQ(Cell(39)->Text(), "Й");
  EXPECT_EQ(ResultLine(), Line(1, "плохо"));
}

TEST_F(CheckerTest, TheFillerCellIsNeverReadOrWritten) {
  WriteSolution();
  // The letter put here belongs to no word, so the count must still reach 18.
  Cell(kFillerCell)->SetText("Ж");
  CountChanges(kFillerCell);
  Check();
  EXPECT_EQ(Cell(kFillerCell)->Text(), "Ж");
  EXPECT_EQ(changes[kFillerCell], 0);
  EXPECT_EQ(ResultLine(), Line(18, "отлично"));
}

TEST_F(CheckerTest, ASecondCheckGivesTheSameGridAndLine) {
  TypeWord(Down(1));
  TypeWord(Across(4));
  ClickCell(8);
  TypeAnsi("орех");
  Check();
  const AnsiString line = ResultLine();
  std::vector<AnsiString> texts;
  for (int n = 1; n <= kCellCount; ++n) texts.push_back(Cell(n)->Text());
  for (int cell : {2, 7}) CountChanges(cell);

  Check();
  EXPECT_EQ(ResultLine(), line);
  EXPECT_EQ(line, Line(2, "плохо"));
  for (int n = 1; n <= kCellCount; ++n) EXPECT_EQ(Cell(n)->Text(), texts[n - 1]) << "Edit" << n;
  // Shared by a right and a wrong word: emptied and rewritten again.
  EXPECT_EQ(changes[2], 2);
  EXPECT_EQ(changes[7], 2);
}

TEST_F(CheckerTest, ACheckThatChangesNothingRunsNoRule) {
  WriteSolution();
  // The tags are sentinels: a cell rule that ran during the check could change them or take the
  // focus from the button.
  Cell(2)->Tag = 1;
  Cell(28)->Tag = 2;
  driver::Click(*Form1().Button1);
  ASSERT_TRUE(Form1().Button1->Focused()) << "the button took the focus";
  EXPECT_EQ(ResultLine(), Line(18, "отлично"));
  EXPECT_TRUE(Form1().Button1->Focused());
  EXPECT_EQ(Cell(2)->Tag, 1);
  EXPECT_EQ(Cell(28)->Tag, 2);

  for (int n = 1; n <= kCellCount; ++n) Cell(n)->SetText("");
  driver::Click(*Form1().Button1);
  EXPECT_TRUE(Form1().Button1->Focused()) << "an empty grid changes nothing either";
  EXPECT_EQ(ResultLine(), Line(0, "плохо"));
}

TEST_F(CheckerTest, ACheckCanLeaveAMarkerSet) {
  WriteWord(Down(1), "ГЕРОЛЬЖ");
  WriteWord(Across(1), "ОРЕХ");
  // Writing the words runs the cell rules too, so the markers are reset to leave just those that
  // the check itself sets.
  ResetMarkers();
  Check();
  ExpectOnlyRightWordsRemain({});
  EXPECT_EQ(Cell(2)->Tag, 2) << "emptying Edit9 marked the already empty Edit2";
  // The player comes back to fill Down 1 by clicking into Edit2.
  ClickCell(2);
  TypeAnsi("е");
  EXPECT_EQ(FocusedCell(), 10) << "the left-over marker sends the focus along Across 1";
  EXPECT_EQ(Cell(2)->Tag, 0);
}

TEST_F(CheckerTest, ARightWordCrossedByAWrongOneEndsComplete) {
  TypeWord(Across(2));
  // Only the last letter is wrong. The crossing is the first cell, Edit17, which must get its Т
  // back from Across 2.
  WriteWord(Down(2), "ТОТЕМИЗЖ");
  Check();
  ExpectOnlyRightWordsRemain({Across(2)});
  EXPECT_EQ(Cell(17)->Text(), "Т");
  EXPECT_EQ(ResultLine(), Line(1, "плохо"));
}

TEST_F(CheckerTest, AWordWithOneEmptyCellIsEmptiedEvenWhereItCrossesRightWords) {
  TypeWord(Across(4));
  TypeWord(Down(4));
  // Edit46 is the last cell of Down 4. Its other five letters are right, yet they go too, except Ф
  // in Edit30, which Across 4 restores.
  Cell(46)->SetText("");
  Check();
  ExpectOnlyRightWordsRemain({Across(4)});
  EXPECT_EQ(Cell(30)->Text(), "Ф");
  EXPECT_EQ(Cell(42)->Text(), "");
}

}  // namespace

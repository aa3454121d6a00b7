// The advance rules: their table against the word table, and the focus and
// markers they leave as the player types.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "AdvanceRules.h"
#include "Crossword.h"

using namespace crossword;
using namespace testing_support;

namespace {

// Checks the advance rules first as data, then by their effect. The RuleTable tests compare the
// rules with the neighbours given by the word table, using the helpers below to find which word a
// step follows. The AdvanceTest cases type, click, delete and paste in the cells, then read the
// focus and each Tag. Tag links the steps: a marking rule writes 1 or 2 into the crossing it leads
// to, and the crossing's own rule reads that to pick a way and sets it back to 0. A marker
// outlives focus moves, so the order of steps in a test matters.
bool InWord(int word, int cell) {
  for (int c : Words()[word].cells)
    if (c == cell) return true;
  return false;
}

// The word of `cell` whose next cell after it is `target`, or -1.
int WordLeadingTo(int cell, int target) {
  // A word that ends at the cell has no next cell, so its empty result matches no target.
  for (const Place& place : PlacesOf(cell))
    if (NextInWord(place.word, cell) == target) return place.word;
  return -1;
}

TEST(RuleTable, EveryTargetIsTheNextCellOfAWordOfItsCell) {
  const RuleTable& rules = FullEditionRules();
  std::map<RuleKind, int> kinds;
  std::set<int> cells;
  for (const AdvanceRule& rule : rules) {
    const int cell = CellOfHandler(rule.handler);
    ASSERT_EQ(rule.handler, "Edit" + std::to_string(cell) + "Change");
    EXPECT_TRUE(cells.insert(cell).second) << rule.handler << " twice";
    ++kinds[rule.kind];
    EXPECT_NE(WordLeadingTo(cell, rule.target), -1) << rule.handler;
    if (rule.kind == RuleKind::Choosing) {
      const int equalWord = WordLeadingTo(cell, rule.target);
      const int otherWord = WordLeadingTo(cell, rule.otherwise);
      EXPECT_NE(otherWord, -1) << rule.handler;
      EXPECT_NE(equalWord, otherWord) << rule.handler << ": one target in each word";
      EXPECT_EQ(PlacesOf(rule.target).size(), 1u) << "a choosing rule writes no marker";
      EXPECT_EQ(PlacesOf(rule.otherwise).size(), 1u) << "a choosing rule writes no marker";
    }
  }
  // The three counts add up to the 90 cells expected below, so a rule that changes kind must move
  // between them.
  EXPECT_EQ(kinds[RuleKind::Plain], 48);
  EXPECT_EQ(kinds[RuleKind::Marking], 27);
  EXPECT_EQ(kinds[RuleKind::Choosing], 15);

  // Exactly the cells that have a next cell in some word have a rule.
  for (int cell = 1; cell <= kCellCount; ++cell) {
    bool leadsOn = false;
    for (const Place& place : PlacesOf(cell)) leadsOn |= NextInWord(place.word, cell).has_value();
    EXPECT_EQ(cells.count(cell) == 1, leadsOn) << "Edit" << cell;
  }
  EXPECT_EQ(cells.size(), 90u);
}

TEST(RuleTable, MarkingRulesStandBeforeEveryChoosingCrossing) {
  const RuleTable& rules = FullEditionRules();
  // The pointers refer to elements of the table, which stays in place for the whole test.
  std::map<int, const AdvanceRule*> choosing;
  for (const AdvanceRule& rule : rules)
    if (rule.kind == RuleKind::Choosing) choosing[CellOfHandler(rule.handler)] = &rule;
  EXPECT_EQ(choosing.size(), 15u);
  EXPECT_FALSE(choosing.count(7)) << "Edit7 ends both its words";
  EXPECT_FALSE(choosing.count(62)) << "Edit62 has the plain rule of Down 9";

  for (const AdvanceRule& rule : rules) {
    if (rule.kind == RuleKind::Choosing) continue;
    const auto crossing = choosing.find(rule.target);
    // Holds in both directions: a step into a choosing crossing must mark it, and a step to
    // another cell must not.
    EXPECT_EQ(rule.kind == RuleKind::Marking, crossing != choosing.end()) << rule.handler;
    if (crossing == choosing.end()) continue;
    // The marker names the word along which the focus arrives.
    const int cell = CellOfHandler(rule.handler);
    const int arrivalWord = WordLeadingTo(cell, rule.target);
    const AdvanceRule& choose = *crossing->second;
    // Edit2 goes to 3 on marker 1 and otherwise to 10. Edit9 arrives along the word that holds 10,
    // not 3, so its marker must differ from 1, which leaves 2.
    const bool arrivesAlongEqualWay = InWord(arrivalWord, choose.target);
    EXPECT_EQ(rule.value == choose.value, arrivesAlongEqualWay) << rule.handler;
    EXPECT_TRUE(rule.value == 1 || rule.value == 2);
  }

  std::set<std::string_view> focusFirst;
  for (const AdvanceRule& rule : rules)
    if (rule.order == Order::FocusFirst) focusFirst.insert(rule.handler);
  EXPECT_EQ(focusFirst,
            (std::set<std::string_view>{"Edit37Change", "Edit40Change", "Edit44Change"}));
}

class AdvanceTest : public CrosswordTest {
 protected:
  // The cells the focus rests in after each letter.
  std::vector<int> TypeAndFollow(const forms::AnsiString& letters) {
    // Letters go in one at a time because each may move the focus; a word of cells a, b, c gives
    // b, c, c.
    std::vector<int> path;
    for (char c : letters) {
      TypeAnsi(std::string(1, c));
      path.push_back(FocusedCell());
    }
    return path;
  }

  // Markers are reset last, since emptying a filled cell is itself a change that can run a rule
  // and mark a crossing.
  void ClearGrid() {
    for (int n = 1; n <= kCellCount; ++n) Cell(n)->SetText("");
    ResetMarkers();
  }
};

TEST_F(AdvanceTest, TypingEachWordWalksItToItsLastCell) {
  for (int w = 0; w < static_cast<int>(Words().size()); ++w) {
    const Word& word = Words()[w];
    // Words share cells, and a clicked cell keeps its old letter, so leftovers from the previous
    // word would spoil the texts compared below.
    ClearGrid();
    ClickCell(word.cells.front());
    const auto path = TypeAndFollow(forms::cp1251::LowerCase(std::string(word.answer)));
    std::vector<int> expected(word.cells.begin() + 1, word.cells.end());
    // Across 5 ends in Edit62, whose rule leads on into Down 9.
    expected.push_back(word.cells.back() == 62 ? 71 : word.cells.back());
    EXPECT_EQ(path, expected) << DirectionName(word.direction) << " " << word.number;
    for (std::size_t k = 0; k < word.cells.size(); ++k)
      EXPECT_EQ(Cell(word.cells[k])->Text(), std::string(1, word.answer[k]));
  }
}

TEST_F(AdvanceTest, TypingOverTheSameLetterStillLeadsOn) {
  TypeWord(Down(1));
  ASSERT_EQ(FocusedCell(), 7);
  TypeWord(Across(1));
  EXPECT_EQ(FocusedCell(), 10) << "Edit2 already held Е and was typed over";
  EXPECT_EQ(Cell(2)->Text(), "Е");
  EXPECT_EQ(Cell(2)->Tag, 0);

  // A program write of the same text raises nothing.
  Cell(3)->SetFocus();
  Cell(2)->SetText("Е");
  EXPECT_EQ(FocusedCell(), 3);
}

TEST_F(AdvanceTest, FirstLetterMarksEdit2AndTheNextConsumesIt) {
  ASSERT_EQ(FocusedCell(), 1);
  TypeAnsi("г");
  EXPECT_EQ(FocusedCell(), 2);
  EXPECT_EQ(Cell(2)->Tag, 1);
  TypeAnsi("е");
  EXPECT_EQ(FocusedCell(), 3);
  EXPECT_EQ(Cell(2)->Tag, 0);
}

TEST_F(AdvanceTest, AClickedCrossingFollowsItsDefaultWay) {
  // One row for each of the 15 choosing rules. These rules write no markers, so no row affects a
  // later one and no reset is needed between them.
  const std::pair<int, int> defaults[] = {
      {2, 10},  {14, 13}, {17, 18}, {28, 29}, {30, 31}, {32, 49}, {38, 41}, {51, 54},
      {55, 64}, {67, 68}, {69, 70}, {78, 83}, {87, 91}, {94, 95}, {96, 97},
  };
  for (const auto& [crossing, next] : defaults) {
    ClickCell(crossing);
    TypeAnsi("ы");
    EXPECT_EQ(FocusedCell(), next) << "Edit" << crossing;
  }
}

TEST_F(AdvanceTest, AStaleMarkerDecidesALaterChange) {
  ClickCell(24);
  TypeAnsi("о");
  ASSERT_EQ(FocusedCell(), 17);
  EXPECT_EQ(Cell(17)->Tag, 1);
  ClickCell(30);                    // away, without changing Edit17
  driver::Press(driver::Key::Tab);  // neither focus moves touch a marker
  EXPECT_EQ(Cell(17)->Tag, 1);
  ClickCell(17);
  TypeAnsi("т");
  EXPECT_EQ(FocusedCell(), 25) << "the stale marker still names Across 2";
  // The same click and letter now lead to 18 instead of 25, because the previous change used up
  // the marker.
  ClickCell(17);
  TypeAnsi("т");
  EXPECT_EQ(FocusedCell(), 18);
}

TEST_F(AdvanceTest, ALaterMarkingOverwritesAnEarlierOne) {
  TypeAnsi("г");  // Edit1 marks Edit2 with 1
  ClickCell(9);
  TypeAnsi("р");  // Edit9 marks Edit2 with 2
  // The focus alone would not prove the overwrite, as 10 is also where Edit2 leads with no marker.
  ASSERT_EQ(Cell(2)->Tag, 2);
  ClickCell(2);
  TypeAnsi("е");
  EXPECT_EQ(FocusedCell(), 10);
}

TEST_F(AdvanceTest, DeletingRunsTheRuleAndMovesForward) {
  Cell(1)->SetText("Г");
  Cell(4)->SetText("О");
  // Writing Г can already mark Edit2; without this reset the Tag check below could pass even if
  // Backspace ran no rule.
  ResetMarkers();
  Cell(1)->SetFocus();  // selects the letter
  driver::Press(driver::Key::Backspace);
  EXPECT_EQ(Cell(1)->Text(), "");
  EXPECT_EQ(FocusedCell(), 2);
  EXPECT_EQ(Cell(2)->Tag, 1);

  ClickCell(4, 1, 8);  // caret before the letter
  driver::Press(driver::Key::Delete);
  EXPECT_EQ(Cell(4)->Text(), "");
  EXPECT_EQ(FocusedCell(), 5);
}

TEST_F(AdvanceTest, APasteIsOneChange) {
  ClickCell(3);
  driver::SetClipboard(u"роль");
  driver::Press(driver::Key::V, driver::Control);
  // Four letters arrive but the rule runs once, so the focus moves a single cell and Edit4 stays
  // empty.
  EXPECT_EQ(Cell(3)->Text(), "РОЛЬ");
  EXPECT_EQ(FocusedCell(), 4);
  EXPECT_EQ(Cell(4)->Text(), "");
}

TEST_F(AdvanceTest, CellsWithoutARuleKeepTheFocus) {
  // Each of these cells ends every word it belongs to, so the second letter lands beside the
  // first.
  for (int cell : {7, 80, 107}) {
    ClickCell(cell);
    TypeAnsi("аб");
    EXPECT_EQ(FocusedCell(), cell);
    EXPECT_EQ(Cell(cell)->Text(), "АБ");
  }
}

TEST_F(AdvanceTest, Edit62AlwaysLeadsIntoDown9) {
  for (int from : {61, 62}) {
    ClickCell(from);
    TypeAnsi("к");
    // From Edit61 the first letter only reaches Edit62; the second one tests the way out after
    // arriving along the word, where the other pass arrives by click.
    if (from == 61) TypeAnsi("к");
    EXPECT_EQ(FocusedCell(), 71);
  }
}

TEST_F(AdvanceTest, ReachedCellHasItsLetterSelectedAndAClickedOneDoesNot) {
  Cell(4)->SetText("О");
  ClickCell(3);
  TypeAnsi("р");
  ASSERT_EQ(FocusedCell(), 4);
  TypeAnsi("о");
  EXPECT_EQ(Cell(4)->Text(), "О") << "the letter was replaced";
  EXPECT_EQ(FocusedCell(), 5);

  // The click sets a caret without selecting, so the new letter joins the old one, and the change
  // still leads on to Edit5.
  ClickCell(4, 14, 8);
  TypeAnsi("о");
  EXPECT_EQ(Cell(4)->Text(), "ОО") << "a click keeps the old letter";
  EXPECT_EQ(FocusedCell(), 5);
}

}  // namespace

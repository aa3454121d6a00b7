// The grids the check benchmarks of every backend time "Проверить" on, and
// what the check must leave on each, so that a benchmark whose check stopped
// doing its work fails instead of timing less.
#pragma once

#include <memory>

#include "UnitCros.h"
#include "UnitCross.h"
#include "forms/Forms.h"

namespace bench {

// The two windows of the full edition, named in crossword::Form1 and Form4
// while they live; under an application object that has been initialized.
class CrosswordWindows {
 public:
  CrosswordWindows();
  ~CrosswordWindows();
  CrosswordWindows(const CrosswordWindows&) = delete;
  CrosswordWindows& operator=(const CrosswordWindows&) = delete;

 private:
  std::unique_ptr<crossword::TForm1> form1_;
  std::unique_ptr<crossword::TForm4> form4_;
};

// Cell `number` (1 to 107) of the crossword window (crossword::Form1).
forms::TEdit* Cell(int number);

enum class Grid {
  Empty,           // nothing to read as right, nothing to write
  Solved,          // every word right in capitals: nothing to write
  LowerCaseRight,  // every word right in lower case: every cell rewritten
  WrongLetters,    // a wrong letter in every cell: every word emptied
  // Every word of one direction right in lower case, every word of the other
  // wrong: each crossing cell is emptied and then rewritten, 123 changes in
  // all against 106 above.
  AcrossRightDownWrong,
  DownRightAcrossWrong,
};

struct GridCase {
  const char* name;
  Grid grid;
};

inline constexpr GridCase kGrids[] = {
    {"Empty", Grid::Empty},
    {"Solved", Grid::Solved},
    {"LowerCaseRight", Grid::LowerCaseRight},
    {"WrongLetters", Grid::WrongLetters},
    {"AcrossRightDownWrong", Grid::AcrossRightDownWrong},
    {"DownRightAcrossWrong", Grid::DownRightAcrossWrong},
};

// Writes the grid into the cells of the crossword window, clears the arrival markers and gives the
// button the focus, as the player who presses it would. The caller then lets the window handle what
// that posted.
void PrepareGrid(Grid grid);

// After the check every word cell holds its capital when one of its words is
// right, else nothing.
bool CheckedAsExpected(Grid grid);

}  // namespace bench

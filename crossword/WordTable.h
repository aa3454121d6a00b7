// The puzzle: the 18 words in check order, and what follows from them.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace crossword {

enum class Direction { Across, Down };

struct Square {
  int column;
  int row;
  bool operator==(const Square&) const = default;
};

// Where a word's clue number stands, relative to the word's first cell.
struct LabelOffset {
  int dx;
  int dy;
};

struct Word {
  Direction direction;
  int number;               // clue number, 1 to 9 in each direction
  std::string_view answer;  // upper-case Windows-1251 letters, one per cell
  Square first;
  std::vector<int> cells;  // cell numbers (Edit<n>) in reading order
  int label;               // Label<n> that shows the clue number
  LabelOffset labelOffset;
};

// The grid: 14 columns by 27 rows at a pitch of 16 pixels from (208, 24).
constexpr int kColumns = 14;
constexpr int kRows = 27;
constexpr int kPitch = 16;
constexpr int kGridLeft = 208;
constexpr int kGridTop = 24;
constexpr int kCellCount = 107;
// The filler cell belongs to no word; nothing ever reads or clears it.
constexpr int kFillerCell = 80;
constexpr Square kFillerSquare{5, 17};

// The words in check order.
const std::vector<Word>& Words();

struct Place {
  int word;    // index into Words()
  int letter;  // index of the cell in that word
};

// The square of a cell, by the position rule; the filler cell has its own.
Square SquareOf(int cell);
// The places of a cell in its words, in check order: none for the filler
// cell, two for a crossing cell.
const std::vector<Place>& PlacesOf(int cell);
// The 17 cells that belong to an across and a down word, in cell order.
const std::vector<int>& CrossingCells();
// The next cell after `cell` in `word`, if there is one.
std::optional<int> NextInWord(int word, int cell);

int PixelLeft(Square square);
int PixelTop(Square square);

// "Across 4", "Down 2": for tests and messages.
std::string_view DirectionName(Direction direction);

}  // namespace crossword

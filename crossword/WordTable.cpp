/*
 * Holds the puzzle as one table of words and derives the cell lookups from it. The first request
 * for a square, a place or a crossing builds Derived, which walks each word letter by letter and
 * turns the word-to-cells table round into cell-to-words; later requests read that result.
 * NextInWord does without it and scans the word's own cells.
 */
#include "WordTable.h"

#include <array>
#include <cassert>

namespace crossword {
namespace {

using enum Direction;

}  // namespace

// A row's position is the word index that Place and NextInWord use, so reordering the rows changes
// those numbers as well as the check order.
const std::vector<Word>& Words() {
  // clang-format off
  static const std::vector<Word> words = {
    // direction, number, answer, first square, cells, label, label offset
    {Down,   1, "ГЕРОЛЬД",     {12, 0},  {1, 2, 3, 4, 5, 6, 7},                         1,  {-8, 0}},
    {Across, 1, "ОРЕЛ",        {10, 1},  {8, 9, 2, 10},                                 2,  {-8, 0}},
    {Across, 3, "КЛЕЙНОД",     {6, 6},   {16, 15, 14, 13, 12, 11, 7},                   3,  {-10, 0}},
    {Across, 2, "ЗОЛОТОЙ",     {4, 3},   {21, 22, 23, 24, 17, 25, 26},                  5,  {-8, 0}},
    {Down,   2, "ТОТЕМИЗМ",    {8, 3},   {17, 18, 19, 14, 20, 27, 28, 29},              4,  {0, -16}},
    {Across, 4, "ФРАНЦУЗСКИЙ", {2, 9},   {30, 31, 32, 33, 34, 35, 28, 36, 37, 38, 39},  6,  {-8, 0}},
    {Down,   3, "ЩИТ",         {11, 8},  {40, 38, 41},                                  7,  {-8, 0}},
    {Down,   4, "ГРИФОН",      {2, 6},   {42, 43, 44, 30, 45, 46},                      8,  {0, -16}},
    {Down,   5, "ГЛАШАТАЙ",    {4, 7},   {47, 48, 32, 49, 50, 51, 52, 53},              9,  {0, -16}},
    {Across, 5, "ТИТУЛЯРНИК",  {4, 12},  {51, 54, 55, 56, 57, 58, 59, 60, 61, 62},      10, {-8, 0}},
    {Down,   6, "ШТРИХОВКА",   {6, 11},  {63, 55, 64, 65, 66, 67, 68, 69, 70},          11, {0, -16}},
    {Down,   9, "КОШКА",       {13, 12}, {62, 71, 72, 73, 74},                          12, {0, -16}},
    {Across, 6, "КОРОНА",      {5, 16},  {75, 67, 76, 77, 78, 79},                      13, {0, -16}},
    {Down,   7, "МАНТИЯ",      {9, 14},  {81, 82, 78, 83, 84, 85},                      16, {-8, 0}},
    {Across, 7, "БЕЛКА",       {3, 18},  {86, 87, 88, 69, 89},                          15, {-8, 0}},
    {Down,   8, "СЕРЕБРЯНЫЙ",  {4, 17},  {90, 87, 91, 92, 93, 94, 95, 96, 97, 98},      14, {-8, -8}},
    {Across, 8, "ГЕРБ",        {2, 22},  {99, 100, 94, 101},                            17, {-8, 0}},
    {Across, 9, "КРАСНЫЙ",     {0, 24},  {102, 103, 104, 105, 96, 106, 107},            18, {-8, 0}},
  };
  // clang-format on
  return words;
}

namespace {

struct Derived {
  std::array<Square, kCellCount + 1> squares{};
  std::array<std::vector<Place>, kCellCount + 1> places{};
  std::vector<int> crossings;

  Derived() {
    const auto& words = Words();
    for (int w = 0; w < static_cast<int>(words.size()); ++w) {
      const Word& word = words[w];
      // Holds only while a letter is one byte: in UTF-8 the seven letters of the first answer
      // would count as 14.
      assert(word.cells.size() == word.answer.size());
      for (int k = 0; k < static_cast<int>(word.cells.size()); ++k) {
        const int cell = word.cells[k];
        // A crossing cell is written twice and both words must agree: cell 2 is letter 1 of word 0
        // from (12, 0) and letter 2 of word 1 from (10, 1), and both give (12, 1).
        squares[cell] = word.direction == Across ? Square{word.first.column + k, word.first.row}
                                                 : Square{word.first.column, word.first.row + k};
        places[cell].push_back({w, k});
      }
    }
    // No word lists this cell, so the loop above leaves it at (0, 0).
    squares[kFillerCell] = kFillerSquare;
    for (int cell = 1; cell <= kCellCount; ++cell)
      if (places[cell].size() == 2) crossings.push_back(cell);
  }
};

const Derived& Grid() {
  static const Derived derived;
  return derived;
}

}  // namespace

Square SquareOf(int cell) { return Grid().squares.at(cell); }

const std::vector<Place>& PlacesOf(int cell) { return Grid().places.at(cell); }

const std::vector<int>& CrossingCells() { return Grid().crossings; }

// The loop stops one short of the end, so the last cell and a cell outside the word both give
// nullopt: in word 1, cell 9 leads to 2 and cell 10 to nothing.
std::optional<int> NextInWord(int word, int cell) {
  const auto& cells = Words().at(word).cells;
  for (std::size_t k = 0; k + 1 < cells.size(); ++k)
    if (cells[k] == cell) return cells[k + 1];
  return std::nullopt;
}

int PixelLeft(Square square) { return kGridLeft + kPitch * square.column; }
int PixelTop(Square square) { return kGridTop + kPitch * square.row; }

std::string_view DirectionName(Direction direction) {
  return direction == Across ? "Across" : "Down";
}

}  // namespace crossword

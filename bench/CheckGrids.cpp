/*
 * Fills the crossword window's cells with a chosen grid and afterwards tells whether the check
 * left what that grid calls for. PrepareGrid writes through the cells of Form1, and
 * CheckedAsExpected derives the expected text from the same word tables, so no results are stored
 * between the two. Both need a living CrosswordWindows, which sets the global form pointers.
 */
#include "CheckGrids.h"

#include <cstddef>
#include <functional>

namespace bench {
namespace {

using crossword::Form1;
using crossword::kCellCount;
using crossword::kFillerCell;
using crossword::Words;
using forms::AnsiString;

// Writes one text into every word cell: `letter(word, k)` gives the text of
// the k-th cell of the word. A crossing cell gets the text of its later word.
void WriteGrid(const std::function<AnsiString(const crossword::Word&, std::size_t)>& letter) {
  for (const crossword::Word& word : Words())
    for (std::size_t k = 0; k < word.cells.size(); ++k)
      Cell(word.cells[k])->SetText(letter(word, k));
}

AnsiString Answer(const crossword::Word& word, std::size_t k) {
  return AnsiString(1, word.answer[k]);
}

AnsiString Lower(const crossword::Word& word, std::size_t k) {
  return AnsiString(1, forms::cp1251::ToLower(word.answer[k]));
}

// No answer has a hard sign.
AnsiString Wrong(const crossword::Word&, std::size_t) { return "ъ"; }

// Lower-case right letters, then a wrong letter in every cell that belongs to
// `wrong` words alone.
void WriteOneDirectionWrong(crossword::Direction wrong) {
  WriteGrid(Lower);
  for (int n = 1; n <= kCellCount; ++n) {
    // A crossing cell has two places and keeps its right letter; spoiling it would make the word
    // of the other direction wrong too. The size test also guards front().
    const auto& places = crossword::PlacesOf(n);
    if (places.size() == 1 && Words()[places.front().word].direction == wrong)
      Cell(n)->SetText("ъ");
  }
}

bool JudgedRight(Grid grid, const crossword::Word& word) {
  switch (grid) {
    case Grid::Solved:
    case Grid::LowerCaseRight:
      return true;
    case Grid::AcrossRightDownWrong:
      return word.direction == crossword::Direction::Across;
    case Grid::DownRightAcrossWrong:
      return word.direction == crossword::Direction::Down;
    case Grid::Empty:
    case Grid::WrongLetters:
      break;
  }
  return false;
}

}  // namespace

CrosswordWindows::CrosswordWindows()
    : form1_(std::make_unique<crossword::TForm1>(crossword::kFullEdition)),
      form4_(std::make_unique<crossword::TForm4>(crossword::kFullEdition)) {
  crossword::Form1 = form1_.get();
  crossword::Form4 = form4_.get();
}

// Form4 is destroyed while Form1 still exists, and the globals are cleared only after both are
// gone.
CrosswordWindows::~CrosswordWindows() {
  form4_.reset();
  form1_.reset();
  crossword::Form1 = nullptr;
  crossword::Form4 = nullptr;
}

forms::TEdit* Cell(int number) { return Form1->Edit(number); }

void PrepareGrid(Grid grid) {
  switch (grid) {
    case Grid::Empty:
      WriteGrid([](const crossword::Word&, std::size_t) { return AnsiString(); });
      break;
    case Grid::Solved:
      WriteGrid(Answer);
      break;
    case Grid::LowerCaseRight:
      WriteGrid(Lower);
      break;
    case Grid::WrongLetters:
      WriteGrid(Wrong);
      break;
    case Grid::AcrossRightDownWrong:
      WriteOneDirectionWrong(crossword::Direction::Down);
      break;
    case Grid::DownRightAcrossWrong:
      WriteOneDirectionWrong(crossword::Direction::Across);
      break;
  }
  // Must follow the writes: a changed text runs the cell's change handler, whose advance rule can
  // move the focus away from the button.
  for (int n = 1; n <= kCellCount; ++n) Cell(n)->Tag = 0;
  Form1->Button1->SetFocus();
}

bool CheckedAsExpected(Grid grid) {
  for (int n = 1; n <= kCellCount; ++n) {
    if (n == kFillerCell) continue;
    AnsiString expected;
    // One right word is enough, in whatever order the places come, since a wrong word never clears
    // `expected`. With AcrossRightDownWrong, a crossing cell expects its capital from the Across
    // word, while a cell of a Down word alone expects empty text.
    for (const crossword::Place& place : crossword::PlacesOf(n)) {
      const crossword::Word& word = Words()[place.word];
      if (JudgedRight(grid, word)) expected = AnsiString(1, word.answer[place.letter]);
    }
    if (Cell(n)->Text() != expected) return false;
  }
  return true;
}

}  // namespace bench

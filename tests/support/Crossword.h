// A crossword window and its clue window on real widgets, with the player's
// means of input.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Driver.h"
#include "UnitCros.h"
#include "UnitCross.h"

namespace testing_support {

class CrosswordTest : public ::testing::Test {
 protected:
  explicit CrosswordTest(const crossword::Edition& edition = crossword::kFullEdition)
      : edition_(edition) {}

  void SetUp() override {
    form1_ = std::make_unique<crossword::TForm1>(edition_);
    form4_ = std::make_unique<crossword::TForm4>(edition_);
    crossword::Form1 = form1_.get();
    crossword::Form4 = form4_.get();
    ASSERT_TRUE(driver::Activate(*form1_));
  }

  void TearDown() override {
    form4_.reset();
    form1_.reset();
    crossword::Form1 = nullptr;
    crossword::Form4 = nullptr;
  }

  crossword::TForm1& Form1() { return *form1_; }
  crossword::TForm4& Form4() { return *form4_; }
  forms::TEdit* Cell(int number) { return form1_->Edit(number); }

  // The number of the focused cell, 0 when no cell has the focus.
  int FocusedCell() {
    for (int n = 1; n <= crossword::kCellCount; ++n)
      if (Cell(n)->Focused()) return n;
    return 0;
  }

  void ClickCell(int number, int x = 8, int y = 8) { driver::Click(*Cell(number), x, y); }

  // Types the letters of `text` (Windows-1251) at the focus, as a keyboard
  // would.
  void TypeAnsi(const forms::AnsiString& text) { driver::Type(driver::Unicode(text)); }

  // Clicks into the word's first cell and types its answer in lower case.
  void TypeWord(int word) {
    const auto& w = crossword::Words()[word];
    ClickCell(w.cells.front());
    TypeAnsi(forms::cp1251::LowerCase(std::string(w.answer)));
  }

  // Writes a text into every cell of a word, as a program would.
  void WriteWord(int word, const forms::AnsiString& letters) {
    const auto& w = crossword::Words()[word];
    for (std::size_t k = 0; k < w.cells.size(); ++k)
      Cell(w.cells[k])->SetText(letters.substr(k, 1));
  }

  void WriteSolution() {
    for (int w = 0; w < static_cast<int>(crossword::Words().size()); ++w)
      WriteWord(w, std::string(crossword::Words()[w].answer));
  }

  void ResetMarkers() {
    for (int n = 1; n <= crossword::kCellCount; ++n) Cell(n)->Tag = 0;
  }

  void Check() { form1_->Button1->Click(); }

  forms::AnsiString ResultLine() { return form1_->LabMark ? form1_->LabMark->Caption() : ""; }

 private:
  const crossword::Edition& edition_;
  std::unique_ptr<crossword::TForm1> form1_;
  std::unique_ptr<crossword::TForm4> form4_;
};

// The index in check order of the word with that direction and number.
inline int WordIndex(crossword::Direction direction, int number) {
  const auto& words = crossword::Words();
  for (int w = 0; w < static_cast<int>(words.size()); ++w)
    if (words[w].direction == direction && words[w].number == number) return w;
  ADD_FAILURE() << "no such word";
  return 0;
}

inline int Across(int number) { return WordIndex(crossword::Direction::Across, number); }
inline int Down(int number) { return WordIndex(crossword::Direction::Down, number); }

}  // namespace testing_support

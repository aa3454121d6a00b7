// The crossword window: the grid, the advance rules and the checker.
#pragma once

#include <array>
#include <string_view>

#include "Edition.h"
#include "WordTable.h"
#include "forms/Forms.h"

namespace crossword {

class TForm1 : public forms::TForm {
 public:
  explicit TForm1(const Edition& edition = kFullEdition);

  // Edit1 to Edit107.
  forms::TEdit* Edit(int number) const { return cells_.at(number); }
  // Label1 to Label18.
  forms::TLabel* Label(int number) const { return labels_.at(number); }

  forms::TImage* Image1;
  forms::TImage* Image2;
  forms::TImage* Image3;
  forms::TButton* Button1;  // "Проверить"
  forms::TButton* Button2;  // "Задания"
  // The result line; the first edition has none.
  forms::TLabel* LabMark = nullptr;

  void Button1Click(forms::TObject* Sender);
  void Button2Click(forms::TObject* Sender);

  // The handler of the given name ("Button1Click", "Edit14Change"), or an
  // empty one where the window has no such handler.
  forms::TNotifyEvent MethodAddress(std::string_view name);

  const Edition& EditionOf() const { return edition_; }

 private:
  void RunRule(const AdvanceRule& rule);

  const Edition& edition_;
  std::array<forms::TEdit*, kCellCount + 1> cells_{};
  std::array<forms::TLabel*, 19> labels_{};
};

extern TForm1* Form1;

// The crossword window's client size, chosen so that the outer size with an
// ordinary frame is 485 × 559.
constexpr int kCrosswordClientWidth = 477;
constexpr int kCrosswordClientHeight = 532;
constexpr forms::TColor kWindowColour = 14869218;  // RGB 226, 226, 226

// The grade word for a count of right words.
std::string_view GradeWord(int solvedWords);

}  // namespace crossword

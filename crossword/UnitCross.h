// The clue window: the across and down clues and the way back to the grid.
#pragma once

#include <vector>

#include "Edition.h"
#include "forms/Forms.h"

namespace crossword {

class TForm4 : public forms::TForm {
 public:
  explicit TForm4(const Edition& edition = kFullEdition);

  forms::TButton* Button1;  // "Кроссворд"
  forms::TMemo* Memo1;      // across clues
  forms::TMemo* Memo2;      // down clues

  void Button1Click(forms::TObject* Sender);
};

extern TForm4* Form4;

// Line 1 is the heading; line k + 1 is the clue of word k.
const std::vector<forms::AnsiString>& AcrossClues();
const std::vector<forms::AnsiString>& DownClues();

// The client size inside an ordinary frame of 696 × 480.
constexpr int kCluesClientWidth = 688;
constexpr int kCluesClientHeight = 453;

}  // namespace crossword

// What tells the two editions of the program apart. Everything else is the
// same window code for both.
#pragma once

#include <string_view>

#include "AdvanceRules.h"

namespace crossword {

struct Edition {
  std::string_view program;
  // Frame positions of the two windows on the screen.
  int crosswordLeft;
  int crosswordTop;
  int cluesLeft;
  int cluesTop;
  // Whether both windows show the griffin icon rather than the program's.
  bool griffinIcon;
  // Whether the crossword window has the result line LabMark, and the checker
  // counts, grades and reports.
  bool resultLine;
  // How many words of the check order the checker judges.
  int judgedWords;
  const RuleTable& (*rules)();
};

inline constexpr Edition kFullEdition{
    "Gryphonet", 136, 130, 239, 187, true, true, 18, &FullEditionRules,
};

inline constexpr Edition kFirstEdition{
    "GryphonetFirst", 235, 95, 191, 295, false, false, 14, &FirstEditionRules,
};

// The program entry shared by both editions: creates the crossword window,
// then the hidden clue window, and runs until the crossword window closes.
int RunProgram(const Edition& edition);

}  // namespace crossword

// What tells the two editions of the program apart. Everything else is the
// same window code for both.
#pragma once

#include <string_view>

#include "AdvanceRules.h"

namespace crossword {

struct Edition {
  const char* program;
  const char* desktopEntry;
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
    .program = "Gryphonet",
    .desktopEntry = "org.gryphonet.Gryphonet",
    .crosswordLeft = 136,
    .crosswordTop = 130,
    .cluesLeft = 239,
    .cluesTop = 187,
    .griffinIcon = true,
    .resultLine = true,
    .judgedWords = 18,
    .rules = &FullEditionRules,
};

inline constexpr Edition kFirstEdition{
    .program = "GryphonetFirst",
    .desktopEntry = "org.gryphonet.GryphonetFirst",
    .crosswordLeft = 235,
    .crosswordTop = 95,
    .cluesLeft = 191,
    .cluesTop = 295,
    .griffinIcon = false,
    .resultLine = false,
    .judgedWords = 14,
    .rules = &FirstEditionRules,
};

// The program entry shared by both editions: creates the crossword window,
// then the hidden clue window, and runs until the crossword window closes.
int RunProgram(const Edition& edition);

}  // namespace crossword

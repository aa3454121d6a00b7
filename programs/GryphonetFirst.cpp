// The first edition: other window places, no griffin icon, no result line, a
// checker of 14 words and advance rules on 25 cells.
#include "Edition.h"

int main() { return crossword::RunProgram(crossword::kFirstEdition); }

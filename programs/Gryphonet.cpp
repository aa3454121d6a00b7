// The full edition.
#include "Edition.h"

int main() { return crossword::RunProgram(crossword::kFullEdition); }

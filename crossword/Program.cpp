#include "Edition.h"
#include "UnitCros.h"
#include "UnitCross.h"

namespace crossword {

int RunProgram(const Edition& edition) {
  forms::TApplication application;
  forms::Application->Initialize(edition.program);
  forms::Application->SetDesktopEntry(edition.desktopEntry);
  forms::Application->SetIcon("app-icon.bmp");
  // The crossword window comes first, which makes it the main window.
  forms::Application->CreateForm(Form1, edition);
  forms::Application->CreateForm(Form4, edition);
  return forms::Application->Run();
}

}  // namespace crossword

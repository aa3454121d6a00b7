// What a screen reader hears of the crossword's cells and pictures on Windows:
// the name each control's accessible object gives, read through MSAA as an
// assistive technology reads it.
#include <gtest/gtest.h>

#include "Crossword.h"
#include "Native.h"
// After Native.h: windows.h first.
#include <oleacc.h>

using namespace testing_support;

namespace {

// The name of the window's client object (Windows-1251), or "(none)".
forms::AnsiString NameOf(const forms::TControl& control) {
  IAccessible* accessible = nullptr;
  if (FAILED(AccessibleObjectFromWindow(forms::win32::Hwnd(&control), OBJID_CLIENT,
                                        __uuidof(IAccessible),
                                        reinterpret_cast<void**>(&accessible))))
    return "(no object)";
  VARIANT self;
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  forms::AnsiString result = "(none)";
  if (accessible->get_accName(self, &name) == S_OK && name) {
    result = forms::win32::Ansi(name);
    SysFreeString(name);
  }
  VARIANT role;
  VariantInit(&role);
  // The object stays the system's own for everything but the name.
  if (accessible->get_accRole(self, &role) != S_OK || role.vt != VT_I4) result += " (no role)";
  accessible->Release();
  return result;
}

class AccessibleNameTest : public CrosswordTest {};

TEST_F(AccessibleNameTest, CellsAndPicturesAreNamedAsOnEveryBackend) {
  const std::pair<int, const char*> cells[] = {
      {1, "По вертикали 1, буква 1 из 7"},
      {2, "По горизонтали 1, буква 3 из 4; по вертикали 1, буква 2 из 7"},
      {80, "Пустая клетка, не входит ни в одно слово"},
  };
  for (const auto& [cell, name] : cells) {
    EXPECT_EQ(Cell(cell)->AccessibleName(), name);
    EXPECT_EQ(NameOf(*Cell(cell)), name) << "Edit" << cell;
  }
  for (const forms::TImage* image : {Form1().Image1, Form1().Image2, Form1().Image3})
    EXPECT_EQ(NameOf(*image), "Грифон");
}

TEST_F(AccessibleNameTest, AnUnnamedControlKeepsTheSystemsName) {
  // A button is named by its caption, as the system names it.
  EXPECT_EQ(NameOf(*Form1().Button1), "Проверить");
}

}  // namespace

// Every capital letter of the alphabet shows whole inside a cell.
#include <gtest/gtest.h>

#include "Crossword.h"

using namespace testing_support;

namespace {

// The ink of a picture: how much darker than white its pixels are, summed,
// over the rectangle [left, right) × [top, bottom).
long Ink(const driver::Image& image, int left, int top, int right, int bottom) {
  long ink = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const std::uint32_t p = image.At(x, y);
      ink += 255 - static_cast<long>(
                       ((p >> 16 & 0xFF) * 11 + (p >> 8 & 0xFF) * 16 + (p & 0xFF) * 5) / 32);
    }
  return ink;
}

long Ink(const driver::Image& image) { return Ink(image, 0, 0, image.width, image.height); }

class CellFontTest : public CrosswordTest {};

TEST_F(CellFontTest, EveryRussianCapitalFitsInsideTheBorder) {
  // The same letter in an edit control with room to spare shows all of its ink.
  forms::TForm roomy("Roomy");
  roomy.SetFont(forms::TFont{});
  auto* wide = new forms::TEdit(&roomy, "Wide");
  wide->SetBounds(0, 0, 48, 40);
  roomy.SetClientSize(48, 40);
  roomy.Show();
  const driver::Image wideEmpty = driver::Grab(*wide);

  const int border = static_cast<int>(2 * driver::Density());
  const forms::AnsiString alphabet = "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ";
  ASSERT_EQ(alphabet.size(), 33u);
  for (int cell : {1, 3}) {  // a tall cell and an ordinary one
    Cell(cell)->SetText("");
    Cell(2)->SetFocus();
    const driver::Image empty = driver::Grab(*Cell(cell));
    for (char letter : alphabet) {
      Cell(cell)->SetText(std::string(1, letter));
      Cell(2)->SetFocus();  // no caret or selection in the picture
      const driver::Image shown = driver::Grab(*Cell(cell));
      ASSERT_EQ(shown.width, static_cast<int>(17 * driver::Density()));
      ASSERT_EQ(shown.height, static_cast<int>((cell == 1 ? 17 : 16) * driver::Density()));

      wide->SetText(std::string(1, letter));
      const long whole = Ink(driver::Grab(*wide)) - Ink(wideEmpty);

      // Inside the two-pixel border, and nothing of it drawn over the border.
      const int right = shown.width - border, bottom = shown.height - border;
      const long drawn =
          Ink(shown, border, border, right, bottom) - Ink(empty, border, border, right, bottom);
      const long onBorder = Ink(shown) - Ink(empty) - drawn;
      const std::string name = forms::cp1251::ToUtf8(std::string(1, letter));
      EXPECT_GT(drawn, whole * 95 / 100) << name << " in Edit" << cell;
      EXPECT_LT(drawn, whole * 105 / 100) << name << " in Edit" << cell;
      EXPECT_LE(onBorder, whole / 50) << name << " in Edit" << cell;
    }
  }
}

}  // namespace

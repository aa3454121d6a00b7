// Every capital letter of the alphabet shows whole inside a cell.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "Crossword.h"

using namespace testing_support;

namespace {

// The ink of an image: how much darker than white its pixels are, summed.
long Ink(const QImage& image, QRect area) {
  long ink = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) ink += 255 - qGray(image.pixel(x, y));
  return ink;
}

class CellFontTest : public CrosswordTest {};

TEST_F(CellFontTest, EveryRussianCapitalFitsInsideTheBorder) {
  const forms::AnsiString alphabet = "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ";
  ASSERT_EQ(alphabet.size(), 33u);
  for (int cell : {1, 3}) {  // a tall cell and an ordinary one
    QWidget* widget = forms::Widget(Cell(cell));
    Cell(cell)->SetText("");
    Cell(2)->SetFocus();
    const QImage empty = widget->grab().toImage();
    for (char letter : alphabet) {
      Cell(cell)->SetText(std::string(1, letter));
      Cell(2)->SetFocus();  // no caret or selection in the picture
      const QImage shown = widget->grab().toImage();
      ASSERT_EQ(shown.size(), QSize(17, cell == 1 ? 17 : 16));

      // The letter drawn on its own with the cell's font.
      QImage alone(40, 40, QImage::Format_RGB32);
      alone.fill(Qt::white);
      {
        QPainter painter(&alone);
        painter.setFont(widget->font());
        painter.setPen(Qt::black);
        painter.drawText(10, 28, forms::ToQt(std::string(1, letter)));
      }
      const long whole = Ink(alone, alone.rect());

      // Inside the two-pixel border, and nothing of it drawn over the border.
      const QRect inside = shown.rect().adjusted(2, 2, -2, -2);
      const long drawn = Ink(shown, inside) - Ink(empty, inside);
      const long onBorder = Ink(shown, shown.rect()) - Ink(empty, shown.rect()) - drawn;
      const std::string name = forms::cp1251::ToUtf8(std::string(1, letter));
      EXPECT_GT(drawn, whole * 95 / 100) << name << " in Edit" << cell;
      EXPECT_LT(drawn, whole * 105 / 100) << name << " in Edit" << cell;
      EXPECT_LE(onBorder, whole / 50) << name << " in Edit" << cell;
    }
  }
}

}  // namespace

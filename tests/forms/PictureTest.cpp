// A picture keeps its size in the layout and is drawn from the double-size
// version on a screen of high density.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <memory>

#include "Native.h"
#include "forms/Forms.h"

TEST(Picture, DrawnAtTheScreensDensity) {
  forms::TForm form("PictureForm");
  auto* image = new forms::TImage(&form, "Image1");
  image->LoadPicture("griffin.bmp");
  EXPECT_EQ(image->Width(), 142);
  EXPECT_EQ(image->Height(), 170);

  QWidget* widget = forms::Widget(image);
  const qreal density = widget->devicePixelRatioF();
  const QImage shown = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), QSize(142, 170) * density);
  const QImage expected = QImage(density > 1 ? ":/griffin@2x.bmp" : ":/griffin.bmp")
                              .convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(expected.size(), shown.size()) << "a picture for density " << density;
  int differing = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) differing += shown.pixel(x, y) != expected.pixel(x, y);
  EXPECT_EQ(differing, 0) << "at density " << density;
}

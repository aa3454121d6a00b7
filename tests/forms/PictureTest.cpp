// A picture keeps its size in the layout and is drawn from the double-size
// version on a screen of high density.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Bitmap.h"
#include "Driver.h"
#include "forms/Forms.h"

// Grabs the picture from the activated form and compares it pixel by pixel with the bitmap file
// that suits the screen's density, so scaling or a wrong choice of file shows up as differing
// pixels.
TEST(Picture, DrawnAtTheScreensDensity) {
  forms::TForm form("PictureForm");
  auto* image = new forms::TImage(&form, "Image1");
  image->LoadPicture("griffin.bmp");
  EXPECT_EQ(image->Width(), 142);
  EXPECT_EQ(image->Height(), 170);
  ASSERT_TRUE(driver::Activate(form));

  const double density = driver::Density();
  const driver::Image shown = driver::Grab(*image);
  // The grab is measured in device pixels, the layout is not: at density 2 the 142 by 170 picture
  // must come back as 284 by 340.
  ASSERT_EQ(shown.width, static_cast<int>(142 * density));
  ASSERT_EQ(shown.height, static_cast<int>(170 * density));

  const std::string file = density > 1 ? "/griffin@2x.bmp" : "/griffin.bmp";
  std::string error;
  const std::optional<bitmap::Bmp> expected =
      bitmap::parseBmp(bitmap::readFile(ASSET_DIR + file), &error);
  ASSERT_TRUE(expected) << file << ": " << error;
  // The loop below pairs pixels by index alone, so a different row width would shift every later
  // row.
  ASSERT_EQ(expected->width, shown.width) << "a picture for density " << density;
  const std::vector<std::uint32_t> pixels = bitmap::RgbPixels(*expected);
  int differing = 0;
  // Counting gives one failure with a total instead of one per pixel.
  for (std::size_t i = 0; i < pixels.size(); ++i) differing += pixels[i] != shown.pixels[i];
  EXPECT_EQ(differing, 0) << "at density " << density;
}

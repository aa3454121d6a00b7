// Checks the layout and content of the bitmaps the program embeds (assets/*.bmp).
//
// The files are read with a small, self-contained BMP reader (no Qt), so the test
// states exactly what the program relies on: Windows 3.x BMP (BITMAPFILEHEADER +
// 40-byte BITMAPINFOHEADER), uncompressed, palette-indexed at 8 or 4 bits per pixel.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Bitmap.h"

#ifndef ASSET_DIR
#error "ASSET_DIR must name the directory holding the bitmaps"
#endif

namespace {

using bitmap::Bmp;
using bitmap::parseBmp;
using bitmap::readFile;
using bitmap::Rgb;

// Loads ASSET_DIR/name; fails the current test if that is impossible.
Bmp load(const std::string& name) {
  const std::string path = std::string(ASSET_DIR) + "/" + name;
  const std::vector<uint8_t> bytes = readFile(path);
  std::string error;
  std::optional<Bmp> bmp = parseBmp(bytes, &error);
  EXPECT_TRUE(bmp.has_value()) << path << ": " << error;
  return bmp.value_or(Bmp{});
}

bool near(const Rgb& c, const Rgb& target, int tolerance) {
  return std::abs(c.r - target.r) <= tolerance && std::abs(c.g - target.g) <= tolerance &&
         std::abs(c.b - target.b) <= tolerance;
}

std::map<Rgb, int> histogram(const Bmp& b) {
  std::map<Rgb, int> h;
  for (int y = 0; y < b.rows(); ++y)
    for (int x = 0; x < b.width; ++x) ++h[b.pixel(x, y)];
  return h;
}

double fraction(const Bmp& b, int count) { return double(count) / (double(b.width) * b.rows()); }

const Rgb kGround{226, 226, 226};
const Rgb kPaleRed{228, 186, 187};
const Rgb kWhite{255, 255, 255};
const Rgb kSilver{192, 192, 192};

void expectPlainHeader(const Bmp& b, int width, int height, int bpp, uint32_t maxColors) {
  EXPECT_EQ(b.headerSize, 40u) << "plain BITMAPINFOHEADER, no alpha masks";
  EXPECT_EQ(b.width, width);
  EXPECT_EQ(b.rows(), height);
  EXPECT_EQ(b.planes, 1);
  EXPECT_EQ(b.bitsPerPixel, bpp);
  EXPECT_EQ(b.compression, 0u) << "BI_RGB";
  EXPECT_GE(b.palette.size(), 1u);
  EXPECT_LE(b.palette.size(), maxColors);
}

TEST(AssetHeaders, GriffinPictureHeader) {
  const Bmp b = load("griffin.bmp");
  expectPlainHeader(b, 142, 170, 8, 256);
}

TEST(AssetHeaders, GriffinPictureGroundMatchesWindowAtCornersAndEdges) {
  const Bmp b = load("griffin.bmp");
  ASSERT_EQ(b.indices.size(), 142u * 170u);
  EXPECT_EQ(b.pixel(0, 0), kGround);
  EXPECT_EQ(b.pixel(141, 0), kGround);
  EXPECT_EQ(b.pixel(0, 169), kGround);
  EXPECT_EQ(b.pixel(141, 169), kGround);
  int offEdge = 0;
  for (int x = 0; x < b.width; ++x)
    offEdge += !(b.pixel(x, 0) == kGround) + !(b.pixel(x, 169) == kGround);
  for (int y = 0; y < b.rows(); ++y)
    offEdge += !(b.pixel(0, y) == kGround) + !(b.pixel(141, y) == kGround);
  EXPECT_EQ(offEdge, 0) << "the frame of the picture must be pure ground colour";
}

TEST(AssetHeaders, GriffinPictureIsMostlyPaleRedOnGround) {
  const Bmp b = load("griffin.bmp");
  ASSERT_EQ(b.indices.size(), 142u * 170u);
  int paleRed = 0, ground = 0;
  for (const auto& [colour, count] : histogram(b)) {
    if (near(colour, kPaleRed, 12)) paleRed += count;
    if (colour == kGround) ground += count;
  }
  EXPECT_GE(fraction(b, paleRed), 0.15);
  EXPECT_LE(fraction(b, paleRed), 0.60);
  // The beast neither fills the picture nor vanishes into it.
  EXPECT_GE(fraction(b, ground), 0.25);
  EXPECT_LE(fraction(b, ground), 0.75);
  // Outlines and shading: a drawing, not two flat colours.
  EXPECT_GE(histogram(b).size(), 8u);
}

TEST(AssetHeaders, GriffinIconHeader) {
  const Bmp b = load("griffin-icon.bmp");
  expectPlainHeader(b, 32, 32, 4, 16);
}

TEST(AssetHeaders, GriffinIconIsSilverOnWhite) {
  const Bmp b = load("griffin-icon.bmp");
  ASSERT_EQ(b.indices.size(), 32u * 32u);
  const std::map<Rgb, int> h = histogram(b);
  const int white = h.count(kWhite) ? h.at(kWhite) : 0;
  const int silver = h.count(kSilver) ? h.at(kSilver) : 0;
  EXPECT_GE(fraction(b, white), 0.20);
  EXPECT_LE(fraction(b, white), 0.80);
  EXPECT_GE(fraction(b, silver), 0.15);
  EXPECT_LE(fraction(b, silver), 0.70);
  // A white ground: the corners are white.
  EXPECT_EQ(b.pixel(0, 31), kWhite);
  EXPECT_EQ(b.pixel(31, 31), kWhite);
}

TEST(AssetHeaders, ApplicationIconHeader) {
  const Bmp b = load("app-icon.bmp");
  expectPlainHeader(b, 32, 32, 4, 16);
}

TEST(AssetHeaders, ApplicationIconIsAWindowPicture) {
  const Bmp b = load("app-icon.bmp");
  ASSERT_EQ(b.indices.size(), 32u * 32u);
  const std::map<Rgb, int> h = histogram(b);
  EXPECT_GE(h.size(), 3u) << "frame, title bar and client area";
  EXPECT_TRUE(h.count(kWhite)) << "white client area";
  EXPECT_TRUE(h.count(kSilver)) << "grey frame";
  // The middle of the client area is white, the title bar across the top is dark.
  EXPECT_EQ(b.pixel(16, 20), kWhite);
  const Rgb title = b.pixel(16, 6);
  EXPECT_LT(int(title.r) + title.g + title.b, 3 * 128) << title;
}

// The reader itself must refuse what the program could not use.
TEST(AssetHeaders, ReaderRejectsDamagedFiles) {
  std::vector<uint8_t> bytes = readFile(std::string(ASSET_DIR) + "/griffin-icon.bmp");
  ASSERT_GT(bytes.size(), 54u);
  std::string error;
  ASSERT_TRUE(parseBmp(bytes, &error).has_value()) << error;

  std::vector<uint8_t> badSignature = bytes;
  badSignature[0] = 'X';
  EXPECT_FALSE(parseBmp(badSignature, &error).has_value());

  std::vector<uint8_t> truncated(bytes.begin(), bytes.end() - 8);
  EXPECT_FALSE(parseBmp(truncated, &error).has_value());

  std::vector<uint8_t> compressed = bytes;
  compressed[30] = 2;  // BI_RLE4
  EXPECT_FALSE(parseBmp(compressed, &error).has_value());

  std::vector<uint8_t> trueColour = bytes;
  trueColour[28] = 24;
  EXPECT_FALSE(parseBmp(trueColour, &error).has_value());
}

}  // namespace

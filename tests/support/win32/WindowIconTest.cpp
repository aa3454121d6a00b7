// The little icon of a form's caption and the task bar on Windows: the 16 x 16
// image drawn for that size, pixel for pixel, not the 32 x 32 one shrunk; the
// big one stays the 32 x 32 image.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Crossword.h"
#include "Native.h"

using namespace testing_support;

namespace {

using Pixels = std::vector<std::vector<std::uint32_t>>;

// The pixel map kept in a pixel-art drawing's comment ("colours: . #ffffff ..."
// and one row of letters per pixel line), as 0xRRGGBB colours.
Pixels PixelMap(const std::string& path) {
  std::ifstream file(path);
  std::map<char, std::uint32_t> legend;
  Pixels rows;
  for (std::string line; std::getline(file, line);) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "colours:") {
      for (std::string key, colour; words >> key >> colour;)
        legend[key[0]] = static_cast<std::uint32_t>(std::stoul(colour.substr(1), nullptr, 16));
    } else if (!legend.empty() && !word.empty() && words.eof() &&
               word.find_first_not_of(".#oknswg") == std::string::npos) {
      std::vector<std::uint32_t> row;
      for (char c : word) row.push_back(legend.at(c));
      rows.push_back(row);
    }
  }
  return rows;
}

// The icon drawn at size x size on magenta, which shows where it is clear.
Pixels Drawn(HICON icon, int size) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size;
  info.bmiHeader.biHeight = -size;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, canvas);
  HBRUSH magenta = CreateSolidBrush(0x00FF00FF);  // COLORREF: blue and red
  RECT all{0, 0, size, size};
  FillRect(memory, &all, magenta);
  DrawIconEx(memory, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
  GdiFlush();
  Pixels rows(static_cast<std::size_t>(size));
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) rows[y].push_back(pixels[y * size + x] & 0xFFFFFF);
  SelectObject(memory, old);
  DeleteObject(magenta);
  DeleteObject(canvas);
  DeleteDC(memory);
  return rows;
}

// The width of the icon's own image.
int ImageWidth(HICON icon) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return 0;
  BITMAP bitmap{};
  GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return bitmap.bmWidth;
}

HICON Shown(const forms::TForm& form, WPARAM which) {
  return reinterpret_cast<HICON>(SendMessageW(forms::win32::Hwnd(&form), WM_GETICON, which, 0));
}

class WindowIconTest : public CrosswordTest {};

TEST_F(WindowIconTest, TheCaptionShowsTheIconDrawnForItsSize) {
  forms::TForm generic("Generic");
  generic.SetIcon("app-icon.bmp");
  const std::pair<const forms::TForm*, const char*> cases[] = {
      {&Form1(), "griffin-icon-16.svg"},
      {&Form4(), "griffin-icon-16.svg"},
      {&generic, "app-icon-16.svg"},
  };
  for (const auto& [form, drawing] : cases) {
    SCOPED_TRACE(drawing);
    const Pixels want = PixelMap(std::string(ASSET_DIR) + "/art/" + drawing);
    ASSERT_EQ(want.size(), 16u);
    HICON little = Shown(*form, ICON_SMALL);
    HICON big = Shown(*form, ICON_BIG);
    ASSERT_NE(little, nullptr);
    ASSERT_NE(big, nullptr);
    EXPECT_NE(little, big);
    EXPECT_EQ(ImageWidth(little), 16);
    EXPECT_EQ(ImageWidth(big), 32);
    EXPECT_EQ(Drawn(little, 16), want);
  }
}

}  // namespace

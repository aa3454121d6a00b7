// A small, self-contained reader of the bitmaps the program embeds: Windows
// 3.x BMP (BITMAPFILEHEADER + 40-byte BITMAPINFOHEADER), uncompressed,
// palette-indexed at 1, 4 or 8 bits per pixel. Tests compare what a backend
// shows against the files themselves, read without any toolkit.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace bitmap {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
  bool operator<(const Rgb& o) const { return r != o.r ? r < o.r : g != o.g ? g < o.g : b < o.b; }
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "rgb(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}

struct Bmp {
  // BITMAPFILEHEADER
  uint32_t fileSize = 0;
  uint32_t dataOffset = 0;
  // BITMAPINFOHEADER
  uint32_t headerSize = 0;
  int32_t width = 0;
  int32_t height = 0;  // positive: rows stored bottom-up
  uint16_t planes = 0;
  uint16_t bitsPerPixel = 0;
  uint32_t compression = 0;
  uint32_t colorsUsed = 0;
  std::vector<Rgb> palette;
  std::vector<uint8_t> indices;  // one palette index per pixel, top row first

  int rows() const { return height < 0 ? -height : height; }
  uint8_t index(int x, int y) const { return indices[size_t(y) * size_t(width) + size_t(x)]; }
  Rgb pixel(int x, int y) const { return palette.at(index(x, y)); }
};

inline uint16_t le16(const std::vector<uint8_t>& d, size_t at) {
  return uint16_t(d[at] | (d[at + 1] << 8));
}

inline uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
  return uint32_t(d[at]) | (uint32_t(d[at + 1]) << 8) | (uint32_t(d[at + 2]) << 16) |
         (uint32_t(d[at + 3]) << 24);
}

// Parses an uncompressed, palette-indexed BMP.  Returns nothing (and says why in
// *error) for anything else or for a truncated file.
inline std::optional<Bmp> parseBmp(const std::vector<uint8_t>& d, std::string* error) {
  auto fail = [error](const std::string& why) {
    *error = why;
    return std::optional<Bmp>();
  };
  if (d.size() < 54) return fail("shorter than the two headers");
  if (d[0] != 'B' || d[1] != 'M') return fail("no BM signature");
  Bmp b;
  b.fileSize = le32(d, 2);
  b.dataOffset = le32(d, 10);
  b.headerSize = le32(d, 14);
  b.width = int32_t(le32(d, 18));
  b.height = int32_t(le32(d, 22));
  b.planes = le16(d, 26);
  b.bitsPerPixel = le16(d, 28);
  b.compression = le32(d, 30);
  b.colorsUsed = le32(d, 46);
  if (b.fileSize != d.size()) return fail("file size field disagrees with the file");
  if (b.headerSize < 40) return fail("info header too small");
  if (b.width <= 0 || b.height == 0) return fail("bad dimensions");
  if (b.bitsPerPixel != 1 && b.bitsPerPixel != 4 && b.bitsPerPixel != 8)
    return fail("not a palette-indexed bitmap");
  if (b.compression != 0) return fail("compressed");

  const uint32_t maxColors = 1u << b.bitsPerPixel;
  const uint32_t colors = b.colorsUsed ? b.colorsUsed : maxColors;
  if (colors > maxColors) return fail("more palette entries than the bit depth allows");
  const size_t paletteAt = 14 + size_t(b.headerSize);
  if (paletteAt + 4 * size_t(colors) > b.dataOffset) return fail("palette overlaps the pixels");
  for (uint32_t i = 0; i < colors; ++i) {
    const size_t at = paletteAt + 4 * i;  // stored as B, G, R, reserved
    b.palette.push_back(Rgb{d[at + 2], d[at + 1], d[at]});
  }

  const size_t stride = (size_t(b.width) * b.bitsPerPixel + 31) / 32 * 4;
  if (size_t(b.dataOffset) + stride * size_t(b.rows()) > d.size()) return fail("pixels truncated");
  const int perByte = 8 / b.bitsPerPixel;
  b.indices.resize(size_t(b.width) * size_t(b.rows()));
  for (int y = 0; y < b.rows(); ++y) {
    const int storedRow = b.height > 0 ? b.rows() - 1 - y : y;
    const size_t rowAt = b.dataOffset + size_t(storedRow) * stride;
    for (int x = 0; x < b.width; ++x) {
      const uint8_t byte = d[rowAt + size_t(x / perByte)];
      const int shift = 8 - b.bitsPerPixel * (x % perByte + 1);
      const uint8_t idx = uint8_t((byte >> shift) & (maxColors - 1));
      if (idx >= colors) return fail("pixel refers past the end of the palette");
      b.indices[size_t(y) * size_t(b.width) + size_t(x)] = idx;
    }
  }
  return b;
}

inline std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pixels as 0xRRGGBB, rows top to bottom.
inline std::vector<uint32_t> RgbPixels(const Bmp& b) {
  std::vector<uint32_t> pixels;
  pixels.reserve(b.indices.size());
  for (int y = 0; y < b.rows(); ++y)
    for (int x = 0; x < b.width; ++x) {
      const Rgb c = b.pixel(x, y);
      pixels.push_back(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
    }
  return pixels;
}

}  // namespace bitmap

/*
 * Checks the test that decides from a Targa file's bytes whether its header, image ID, colour map
 * and pixels are all there. Header builds the 18 header bytes, File adds packet bytes and pads
 * with zeros to an exact length, and a table pairs such files with the expected answer. Many cases
 * come in pairs around a limit, one long enough and one short.
 */
#include "image/targa_header.h"

#include <gtest/gtest.h>

#include <vector>

namespace morvex {
namespace {

// Two-byte fields are little-endian: 256 map entries are stored as 0, 1. The default size of 0 x 0
// needs no pixel bytes, so such a file tests the ID and the map alone.
std::vector<std::uint8_t> Header(std::uint8_t idLength, std::uint8_t colorMapType, std::uint16_t colorMapLength,
                                 std::uint8_t entryBits, std::uint8_t type = 2, std::uint16_t width = 0,
                                 std::uint16_t height = 0, std::uint8_t pixelBits = 24) {
  std::vector<std::uint8_t> header(kTargaHeaderSize, 0);
  header[0] = idLength;
  header[1] = colorMapType;
  header[2] = type;
  header[5] = static_cast<std::uint8_t>(colorMapLength & 0xFF);
  header[6] = static_cast<std::uint8_t>(colorMapLength >> 8);
  header[7] = entryBits;
  header[12] = static_cast<std::uint8_t>(width & 0xFF);
  header[13] = static_cast<std::uint8_t>(width >> 8);
  header[14] = static_cast<std::uint8_t>(height & 0xFF);
  header[15] = static_cast<std::uint8_t>(height >> 8);
  header[16] = pixelBits;
  return header;
}

// The header, then `body` bytes, then zeros up to `fileLength`.
std::vector<std::uint8_t> File(std::vector<std::uint8_t> header, std::size_t fileLength,
                               std::vector<std::uint8_t> body = {}) {
  header.insert(header.end(), body.begin(), body.end());
  header.resize(fileLength, 0);
  return header;
}

TEST(TargaFileIsWhole, NeedsRoomForTheIdTheColourMapAndEveryPixel) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    bool fits;
  };
  // A packet byte with its high bit set repeats one pixel, otherwise raw pixels follow; the low
  // seven bits plus 1 are the count, so 0x83 repeats four times. The cache cases divide the bytes
  // after the header by the lines: 24 - 18 over 2 is 3, exactly one pixel and refused, while 26
  // gives 4 and passes.
  const std::vector<std::uint8_t> rle = Header(0, 0, 0, 0, 10, 2, 2, 24);  // four run-length coded pixels
  // Lengths are written as sums: the colour-mapped 2 x 2 file is 18 + 4 * 3 + 4 = 34 bytes. In the
  // case read over its map, 0x7F announces 128 raw pixels, 384 bytes that a 38-byte file lacks.
  const Case cases[] = {
      {"bare header", File(Header(0, 0, 0, 0), 18), true},
      {"image ID past the end", File(Header(12, 0, 0, 0), 18), false},
      {"image ID ending at the end", File(Header(12, 0, 0, 0), 30), true},
      {"colour map of 256 24-bit entries", File(Header(0, 1, 256, 24, 1), 18 + 768), true},
      {"colour map one byte short", File(Header(0, 1, 256, 24, 1), 18 + 767), false},
      {"2 x 2 true colour, 24 bits", File(Header(0, 0, 0, 0, 2, 2, 2, 24), 18 + 12), true},
      {"2 x 2 true colour, a byte short", File(Header(0, 0, 0, 0, 2, 2, 2, 24), 18 + 11), false},
      {"2 x 2 colour-mapped after its map", File(Header(0, 1, 4, 24, 1, 2, 2, 8), 18 + 12 + 4), true},
      {"2 x 2 grey, 15 bits take two bytes", File(Header(0, 0, 0, 0, 3, 2, 2, 15), 18 + 7), false},
      {"65535 x 255 in three bytes", File(Header(0, 0, 0, 0, 2, 65535, 255, 24), 21), false},
      {"64 x 64 run-length coded, no packets", File(Header(0, 0, 0, 0, 10, 64, 64, 24), 18), false},
      {"15-bit entries take two bytes", File(Header(1, 1, 10, 15), 18 + 1 + 20), true},
      {"a colour map length without a map", File(Header(0, 0, 65535, 32), 18), true},
      {"header cut short", std::vector<std::uint8_t>(17, 0), false},
      {"one repeated pixel for all four", File(rle, 26, {0x83}), true},
      {"a repeat packet without its pixel", File(rle, 21, {0x83}), false},
      {"too few bytes a line for the library's cache", File(rle, 22, {0x83}), false},
      {"the library's cache holding exactly one pixel a line", File(rle, 24, {0x83}), false},
      {"the library's cache holding one pixel and a byte a line", File(rle, 26, {0x83}), true},
      {"one raw packet of four pixels", File(rle, 31, {0x03}), true},
      {"a raw packet a byte short", File(rle, 30, {0x03}), false},
      {"a repeat and a raw packet", File(rle, 29, {0x81, 1, 2, 3, 0x01}), true},
      {"packets for two pixels of four", File(rle, 26, {0x01, 1, 2, 3, 4, 5, 6, 0x00}), false},
      // The library reads a true-colour image's packets from the colour map on, an
      // 8-bit image's after it.
      {"true colour, read over its colour map",
       File(Header(0, 1, 4, 24, 10, 2, 2, 24), 38, {0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x83}), false},
      {"8 bits, read after its colour map",
       File(Header(0, 1, 4, 24, 9, 2, 2, 8), 34, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 0x83}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TargaFileIsWhole(c.file), c.fits);
  }
}

}  // namespace
}  // namespace morvex

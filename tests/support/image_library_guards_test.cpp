/*
 * Checks the two predicates that say whether a PCX or TGA file holds all that the image library
 * will read from it. Each test runs a table of small files, a header built by hand plus a body,
 * against the expected answer. Many cases come in pairs a byte or so apart, to pin the exact
 * limit. The answers follow the way the library decodes, such as cutting runs at a line's end or
 * taking packets from a colour map's place, so a change in the predicates' arithmetic shows up
 * here.
 */
#include "support/image_library_guards.h"

#include <gtest/gtest.h>

#include <vector>

#include "formats/pcx_file.h"

namespace morvex::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A header for a picture of `width` x `height` with the given planes and line length.
Bytes PcxHeaderBytes(std::uint8_t encoding, std::uint8_t bitsPerPixel, std::uint8_t planes, unsigned width,
                     unsigned height, unsigned bytesPerLine) {
  Bytes header(kPcxHeaderSize, 0);
  header[0] = 0x0A;
  header[1] = 5;
  header[2] = encoding;
  header[3] = bitsPerPixel;
  // The edges are inclusive and start from 0, hence the minus one. Just the low bytes are written,
  // so sides run from 1 to 256 and a line to 255 bytes.
  header[8] = static_cast<std::uint8_t>(width - 1);
  header[10] = static_cast<std::uint8_t>(height - 1);
  header[65] = planes;
  header[66] = static_cast<std::uint8_t>(bytesPerLine);
  return header;
}

// Takes the left side by value, so sums chain and the shared headers stay unchanged. In the
// tables, Bytes(24, 5) is 24 bytes of value 5, while Bytes{0xCC, 1} is those two bytes.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(PcxFileIsWhole, NeedsEveryScanLineAndTheTrailingPalette) {
  // 4 x 2 pixels of 24 bits: three planes of 4 bytes a line, 12 bytes a line.
  const Bytes rgb = PcxHeaderBytes(1, 8, 3, 4, 2, 4);
  // The marker byte and 256 colours of three bytes, 769 in all.
  const Bytes palette = Bytes{0x0C} + Bytes(768, 7);
  struct Case {
    const char* name;
    Bytes file;
    bool whole;
  };
  // A byte with both top bits set is a run whose low six bits count: 0xCC is 12, one whole line,
  // and 0xD8 is 24, which is cut to 12 and leaves the second line empty. 0xCF, a run of 15, also
  // ends with its line, so 12 more bytes are needed and 11 fail. The 100-pixel line takes 300
  // bytes, 256 from the zero count and 44 from 0xEC. The line too short for its row fails on 3
  // bytes for 4 pixels, though its 18 bytes would fill both lines.
  const Case cases[] = {
      {"two lines of literal bytes", rgb + Bytes(24, 5), true},
      {"one byte short", rgb + Bytes(23, 5), false},
      {"a run for each line", rgb + Bytes{0xCC, 1, 0xCC, 2}, true},
      {"a run missing its value", rgb + Bytes{0xCC, 1, 0xCC}, false},
      {"a run covering both lines counts for one", rgb + Bytes{0xD8, 1}, false},
      {"a line's run cut at its end, then the next line", rgb + Bytes{0xCF, 1} + Bytes(12, 3), true},
      {"a zero count runs 256 bytes", PcxHeaderBytes(1, 8, 3, 100, 1, 100) + Bytes{0xC0, 1, 0xEC, 1}, true},
      {"a line's run cut at its end, then too little", rgb + Bytes{0xCF, 1} + Bytes(11, 3), false},
      {"uncompressed and whole", PcxHeaderBytes(0, 8, 3, 4, 2, 4) + Bytes(24, 5), true},
      {"uncompressed and a byte short", PcxHeaderBytes(0, 8, 3, 4, 2, 4) + Bytes(23, 5), false},
      {"8-bit with its palette", PcxHeaderBytes(1, 8, 1, 4, 2, 4) + Bytes{0xC8, 9} + palette, true},
      {"8-bit too short for a palette", PcxHeaderBytes(1, 8, 1, 4, 2, 4) + Bytes{0xC8, 9} + Bytes(600, 0), false},
      {"a line too short for its row", PcxHeaderBytes(1, 8, 3, 4, 2, 3) + Bytes(18, 5), false},
      {"1-bit rows of 9 pixels in 2 bytes", PcxHeaderBytes(1, 1, 1, 9, 2, 2) + Bytes(4, 5), true},
      {"header cut short", Bytes(127, 0), false},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message; the expectation does not stop the loop, so the later
    // cases still run.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PcxFileIsWhole(c.file), c.whole);
  }
}

// The defaults describe an image of no pixels, so a case about the image ID or the colour map
// needs no pixel data.
std::vector<std::uint8_t> TargaHeaderBytes(std::uint8_t idLength, std::uint8_t colorMapType,
                                           std::uint16_t colorMapLength, std::uint8_t entryBits, std::uint8_t type = 2,
                                           std::uint16_t width = 0, std::uint16_t height = 0,
                                           std::uint8_t pixelBits = 24) {
  std::vector<std::uint8_t> header(18, 0);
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
  // `fileLength` counts the header too, and a length below header plus body cuts the file there.
  header.resize(fileLength, 0);
  return header;
}

TEST(TargaFileIsWhole, NeedsRoomForTheIdTheColourMapAndEveryPixel) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    bool fits;
  };
  // Each pixel takes 3 bytes and there are two rows, so the bytes after the header, halved and
  // rounded down, must exceed 3: a file of 24 bytes gives 3 and fails, one of 26 gives 4 and
  // passes.
  const std::vector<std::uint8_t> rle = TargaHeaderBytes(0, 0, 0, 0, 10, 2, 2, 24);  // four run-length coded pixels
  // A packet's low seven bits hold its count less one, and the top bit marks a repeat: 0x83 is one
  // pixel four times, 0x03 four raw pixels, 13 bytes with the packet byte, hence 31 against 30. In
  // the true-colour case with a map, the packets are taken from byte 18, where 0x7F opens a raw
  // packet of 128 pixels that the remaining bytes cannot hold; the 0x83 after the map would have
  // sufficed. The 8-bit case starts at byte 30, past its 12 map bytes, and finds its 0x83 there.
  const Case cases[] = {
      {"bare header", File(TargaHeaderBytes(0, 0, 0, 0), 18), true},
      {"image ID past the end", File(TargaHeaderBytes(12, 0, 0, 0), 18), false},
      {"image ID ending at the end", File(TargaHeaderBytes(12, 0, 0, 0), 30), true},
      {"colour map of 256 24-bit entries", File(TargaHeaderBytes(0, 1, 256, 24, 1), 18 + 768), true},
      {"colour map one byte short", File(TargaHeaderBytes(0, 1, 256, 24, 1), 18 + 767), false},
      {"2 x 2 true colour, 24 bits", File(TargaHeaderBytes(0, 0, 0, 0, 2, 2, 2, 24), 18 + 12), true},
      {"2 x 2 true colour, a byte short", File(TargaHeaderBytes(0, 0, 0, 0, 2, 2, 2, 24), 18 + 11), false},
      {"2 x 2 colour-mapped after its map", File(TargaHeaderBytes(0, 1, 4, 24, 1, 2, 2, 8), 18 + 12 + 4), true},
      {"2 x 2 grey, 15 bits take two bytes", File(TargaHeaderBytes(0, 0, 0, 0, 3, 2, 2, 15), 18 + 7), false},
      {"65535 x 255 in three bytes", File(TargaHeaderBytes(0, 0, 0, 0, 2, 65535, 255, 24), 21), false},
      {"64 x 64 run-length coded, no packets", File(TargaHeaderBytes(0, 0, 0, 0, 10, 64, 64, 24), 18), false},
      {"15-bit entries take two bytes", File(TargaHeaderBytes(1, 1, 10, 15), 18 + 1 + 20), true},
      {"a colour map length without a map", File(TargaHeaderBytes(0, 0, 65535, 32), 18), true},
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
       File(TargaHeaderBytes(0, 1, 4, 24, 10, 2, 2, 24), 38, {0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x83}), false},
      {"8 bits, read after its colour map",
       File(TargaHeaderBytes(0, 1, 4, 24, 9, 2, 2, 8), 34, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 0x83}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TargaFileIsWhole(c.file), c.fits);
  }
}

}  // namespace
}  // namespace morvex::testing

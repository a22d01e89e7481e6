/*
 * Builds picture headers byte by byte and checks whether TargaFileIsWhole finds room in a file of
 * a given length for the ID, the colour map and the pixels. The length is only a number passed
 * beside the header, so no case has to make the data it speaks of.
 */
#include "texture/targa_header.h"

#include <gtest/gtest.h>

#include <vector>

namespace morvex {
namespace {

std::vector<std::uint8_t> Header(std::uint8_t idLength, std::uint8_t colorMapType, std::uint16_t colorMapLength,
                                 std::uint8_t entryBits, std::uint8_t type = 2, std::uint16_t width = 0,
                                 std::uint16_t height = 0, std::uint8_t pixelBits = 24) {
  // Bytes 3, 4, 8 to 11 and 17 are not set below and stay zero.
  std::vector<std::uint8_t> header(kTargaHeaderSize, 0);
  header[0] = idLength;
  header[1] = colorMapType;
  header[2] = type;
  // 16-bit fields go low byte first: 256 entries give 0 in byte 5 and 1 in byte 6.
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

TEST(TargaFileIsWhole, NeedsRoomForTheIdTheColourMapAndUncompressedPixels) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> header;
    std::int64_t fileLength;
    bool fits;
  };
  // Lengths are written as header + ID + map + pixels, and bits round up to whole bytes. At 15
  // bits a 2 x 2 picture needs 4 x 2 = 8 bytes, so 18 + 7 is one short. The 65535 x 255 picture
  // needs 50,134,275 bytes where the file has 3 after its header.
  const Case cases[] = {
      {"bare header", Header(0, 0, 0, 0), 18, true},
      {"image ID past the end", Header(12, 0, 0, 0), 18, false},
      {"image ID ending at the end", Header(12, 0, 0, 0), 30, true},
      {"colour map of 256 24-bit entries", Header(0, 1, 256, 24, 1), 18 + 768, true},
      {"colour map one byte short", Header(0, 1, 256, 24, 1), 18 + 767, false},
      {"2 x 2 true colour, 24 bits", Header(0, 0, 0, 0, 2, 2, 2, 24), 18 + 12, true},
      {"2 x 2 true colour, a byte short", Header(0, 0, 0, 0, 2, 2, 2, 24), 18 + 11, false},
      {"2 x 2 colour-mapped after its map", Header(0, 1, 4, 24, 1, 2, 2, 8), 18 + 12 + 4, true},
      {"2 x 2 grey, 15 bits take two bytes", Header(0, 0, 0, 0, 3, 2, 2, 15), 18 + 7, false},
      {"65535 x 255 in three bytes", Header(0, 0, 0, 0, 2, 65535, 255, 24), 21, false},
      {"run-length coded data is not judged", Header(0, 0, 0, 0, 10, 64, 64, 24), 18, true},
      {"15-bit entries take two bytes", Header(1, 1, 10, 15), 18 + 1 + 20, true},
      {"a colour map length without a map", Header(0, 0, 65535, 32), 18, true},
      {"header cut short", std::vector<std::uint8_t>(17, 0), 17, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TargaFileIsWhole(c.header, c.fileLength), c.fits);
  }
}

}  // namespace
}  // namespace morvex

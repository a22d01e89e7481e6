#include "texture/targa_header.h"

#include <gtest/gtest.h>

#include <vector>

namespace morvex {
namespace {

std::vector<std::uint8_t> Header(std::uint8_t idLength, std::uint8_t colorMapType, std::uint16_t colorMapLength,
                                 std::uint8_t entryBits) {
  std::vector<std::uint8_t> header(kTargaHeaderSize, 0);
  header[0] = idLength;
  header[1] = colorMapType;
  header[2] = colorMapType != 0 ? 1 : 2;
  header[5] = static_cast<std::uint8_t>(colorMapLength & 0xFF);
  header[6] = static_cast<std::uint8_t>(colorMapLength >> 8);
  header[7] = entryBits;
  return header;
}

TEST(TargaPixelsStartInFile, NeedsRoomForTheIdAndTheColourMap) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> header;
    std::int64_t fileLength;
    bool fits;
  };
  const Case cases[] = {
      {"bare header", Header(0, 0, 0, 0), 18, true},
      {"image ID past the end", Header(12, 0, 0, 0), 18, false},
      {"image ID ending at the end", Header(12, 0, 0, 0), 30, true},
      {"colour map of 256 24-bit entries", Header(0, 1, 256, 24), 18 + 768, true},
      {"colour map one byte short", Header(0, 1, 256, 24), 18 + 767, false},
      {"15-bit entries take two bytes", Header(1, 1, 10, 15), 18 + 1 + 20, true},
      {"a colour map length without a map", Header(0, 0, 65535, 32), 18, true},
      {"header cut short", std::vector<std::uint8_t>(17, 0), 17, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TargaPixelsStartInFile(c.header, c.fileLength), c.fits);
  }
}

}  // namespace
}  // namespace morvex

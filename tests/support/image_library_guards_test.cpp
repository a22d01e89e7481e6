#include "support/image_library_guards.h"

#include <gtest/gtest.h>

#include <vector>

#include "formats/pcx_file.h"

namespace morvex::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A header for a picture of `width` x `height` with the given planes and line length.
Bytes Header(std::uint8_t encoding, std::uint8_t bitsPerPixel, std::uint8_t planes, unsigned width, unsigned height,
             unsigned bytesPerLine) {
  Bytes header(kPcxHeaderSize, 0);
  header[0] = 0x0A;
  header[1] = 5;
  header[2] = encoding;
  header[3] = bitsPerPixel;
  header[8] = static_cast<std::uint8_t>(width - 1);
  header[10] = static_cast<std::uint8_t>(height - 1);
  header[65] = planes;
  header[66] = static_cast<std::uint8_t>(bytesPerLine);
  return header;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(PcxFileIsWhole, NeedsEveryScanLineAndTheTrailingPalette) {
  // 4 x 2 pixels of 24 bits: three planes of 4 bytes a line, 12 bytes a line.
  const Bytes rgb = Header(1, 8, 3, 4, 2, 4);
  const Bytes palette = Bytes{0x0C} + Bytes(768, 7);
  struct Case {
    const char* name;
    Bytes file;
    bool whole;
  };
  const Case cases[] = {
      {"two lines of literal bytes", rgb + Bytes(24, 5), true},
      {"one byte short", rgb + Bytes(23, 5), false},
      {"a run for each line", rgb + Bytes{0xCC, 1, 0xCC, 2}, true},
      {"a run missing its value", rgb + Bytes{0xCC, 1, 0xCC}, false},
      {"a run covering both lines counts for one", rgb + Bytes{0xD8, 1}, false},
      {"a line's run cut at its end, then the next line", rgb + Bytes{0xCF, 1} + Bytes(12, 3), true},
      {"a zero count runs 256 bytes", Header(1, 8, 3, 100, 1, 100) + Bytes{0xC0, 1, 0xEC, 1}, true},
      {"a line's run cut at its end, then too little", rgb + Bytes{0xCF, 1} + Bytes(11, 3), false},
      {"uncompressed and whole", Header(0, 8, 3, 4, 2, 4) + Bytes(24, 5), true},
      {"uncompressed and a byte short", Header(0, 8, 3, 4, 2, 4) + Bytes(23, 5), false},
      {"8-bit with its palette", Header(1, 8, 1, 4, 2, 4) + Bytes{0xC8, 9} + palette, true},
      {"8-bit too short for a palette", Header(1, 8, 1, 4, 2, 4) + Bytes{0xC8, 9} + Bytes(600, 0), false},
      {"a line too short for its row", Header(1, 8, 3, 4, 2, 3) + Bytes(18, 5), false},
      {"1-bit rows of 9 pixels in 2 bytes", Header(1, 1, 1, 9, 2, 2) + Bytes(4, 5), true},
      {"header cut short", Bytes(127, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PcxFileIsWhole(c.file), c.whole);
  }
}

}  // namespace
}  // namespace morvex::testing

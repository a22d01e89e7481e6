/*
 * Builds small PCX files in memory and checks that DecodePcx refuses each with the expected result
 * and leaves no pixels behind. Header writes a well-formed 128-byte header; each case then adds
 * picture data, and a palette where needed, with something broken or unsupported in either part.
 */
#include "image/pcx_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "image/pixel_image.h"
#include "support/byte_pieces.h"

namespace morvex {
namespace {

using testing::Bytes;
using testing::operator+;

// A header of `planes` planes of `bits`, `width` x `height`, lines of
// `bytesPerLine` a plane.
Bytes Header(std::uint8_t bits, std::uint8_t planes, unsigned width, unsigned height, unsigned bytesPerLine,
             std::uint8_t encoding = 1) {
  Bytes header(128, 0);
  header[0] = 0x0A, header[1] = 5, header[2] = encoding, header[3] = bits;
  // The header stores the last column and row, low byte first, and the zeroed first column and row
  // make that the size less one: 8192 is stored as 0xFF, 0x1F.
  header[8] = static_cast<std::uint8_t>(width - 1), header[9] = static_cast<std::uint8_t>((width - 1) >> 8);
  header[10] = static_cast<std::uint8_t>(height - 1), header[11] = static_cast<std::uint8_t>((height - 1) >> 8);
  header[65] = planes;
  header[66] = static_cast<std::uint8_t>(bytesPerLine), header[67] = static_cast<std::uint8_t>(bytesPerLine >> 8);
  return header;
}

// Each refusal names the check that made it; a claim the file cannot hold is
// refused before the picture's memory is taken.
TEST(PcxDecoderTest, RefusesDamagedAndUnknownFilesForTheirReason) {
  // A 256-colour palette trails the file: the marker 0x0C, then 768 bytes of RGB.
  const Bytes palette = Bytes{0x0C} + Bytes(768, 5);
  // A byte from 0xC0 up is a run whose low six bits count repeats of the next byte. 4 x 2 at 8
  // bits needs 8 bytes: 0xC4 and 0xC3 give only 7, while a second 0xC4 just before the palette
  // would take the marker 0x0C as its value.
  struct Case {
    const char* name;
    Bytes file;
    DecodeResult result;
  } cases[] = {
      {"8 bits, runs ending a line early", Header(8, 1, 4, 2, 4) + Bytes{0xC4, 1, 0xC3, 2} + palette,
       DecodeResult::kCutShort},
      {"8 bits, runs reaching into the palette", Header(8, 1, 4, 2, 4) + Bytes{0xC4, 1, 0xC4} + palette,
       DecodeResult::kCutShort},
      {"8 bits without a palette marker", Header(8, 1, 4, 2, 4) + Bytes{0xC8, 1} + Bytes(769, 0),
       DecodeResult::kCutShort},
      {"24 bits stored, a byte short", Header(8, 3, 2, 2, 2, 0) + Bytes(11, 1), DecodeResult::kCutShort},
      {"8192 x 8192 in 40 bytes of runs", Header(8, 3, 8192, 8192, 8192) + Bytes(40, 0xFF), DecodeResult::kCutShort},
      {"a header cut short", Bytes(100, 0x0A), DecodeResult::kCutShort},
      {"lines too short for their rows", Header(8, 3, 4, 2, 3) + Bytes(18, 1), DecodeResult::kBadHeader},
      {"version 6",
       [] {
         // Bytes below 0xC0 stand for themselves, so twelve ones fill 2 x 2 x 3 planes exactly and
         // only the version is wrong.
         Bytes file = Header(8, 3, 2, 2, 2) + Bytes(12, 1);
         file[1] = 6;
         return file;
       }(),
       DecodeResult::kBadHeader},
      {"16 bits in a plane", Header(16, 1, 2, 2, 4) + Bytes(8, 1), DecodeResult::kBadHeader},
      {"CGA's 2 bits", Header(2, 1, 4, 2, 2) + Bytes(4, 1), DecodeResult::kUnsupported},
      {"8 bits in four planes", Header(8, 4, 2, 2, 2) + Bytes(16, 1), DecodeResult::kUnsupported},
      {"8192 x 8193", Header(8, 3, 8192, 8193, 8192) + Bytes(40, 0xFF), DecodeResult::kTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh image for each case, so pixels found in it can only come from this file.
    PixelImage image;
    EXPECT_EQ(DecodePcx(c.file, image), c.result);
    EXPECT_TRUE(image.pixels.empty());
  }
}

}  // namespace
}  // namespace morvex

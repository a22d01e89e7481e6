/*
 * Feeds DecodeBitmap small hand-built BMP files that it must refuse, and checks both the reason it
 * gives and that the image stays empty. Bitmap lays down the headers and appends the palette,
 * masks and pixel data that a table row supplies.
 */
#include "image/bitmap_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "image/pixel_image.h"
#include "support/byte_pieces.h"

namespace morvex {
namespace {

using testing::Bytes;
using testing::Le16;
using testing::Le32;
using testing::operator+;

// The file header and a 40-byte info header, then `rest`.
Bytes Bitmap(std::int32_t width, std::int32_t height, unsigned bits, std::uint32_t compression, std::uint32_t offset,
             const Bytes& rest) {
  // The file header takes 14 bytes and the info header 40, so `rest` begins at byte 54; a
  // 256-entry palette of 4 bytes each moves the pixels to 54 + 1024. A negative width or height
  // goes through the cast as its two's complement bits. The 20 zero bytes fill the remaining info
  // header fields.
  return Bytes{'B', 'M'} + Le32(0) + Le32(0) + Le32(offset) + Le32(40) + Le32(static_cast<std::uint32_t>(width)) +
         Le32(static_cast<std::uint32_t>(height)) + Le16(1) + Le16(bits) + Le32(compression) + Bytes(20, 0) + rest;
}

// Each refusal names the check that made it; a claim the file cannot hold is
// refused before the picture's memory is taken.
TEST(BitmapDecoderTest, RefusesDamagedAndUnknownFilesForTheirReason) {
  const Bytes palette(1024, 9);
  // Rows are padded to 4 bytes: 3 pixels of 24 bits take 9 bytes, stored as 12, so two rows need
  // 24 and the first case gives 20. 8192 x 8192 gets as far as the length check and is cut short,
  // while 8193 x -8192 is refused for its size.
  struct Case {
    const char* name;
    Bytes file;
    DecodeResult result;
  } cases[] = {
      {"24-bit rows a byte short", Bitmap(3, 2, 24, 0, 54, Bytes(12 + 8, 1)), DecodeResult::kCutShort},
      {"8192 x 8192 at 24 bits in 60 bytes", Bitmap(8192, 8192, 24, 0, 54, Bytes(6, 1)), DecodeResult::kCutShort},
      {"8-bit rows past the end", Bitmap(4, 4, 8, 0, 54 + 1024, palette + Bytes(15, 1)), DecodeResult::kCutShort},
      {"run-length data ending inside a row", Bitmap(4, 2, 8, 1, 54 + 1024, palette + Bytes{4, 1, 0, 0, 2, 1}),
       DecodeResult::kCutShort},
      {"run-length data ending after an escape", Bitmap(4, 2, 8, 1, 54 + 1024, palette + Bytes{4, 1, 0, 2, 1}),
       DecodeResult::kCutShort},
      {"a literal run past the end", Bitmap(4, 2, 4, 2, 54 + 64, Bytes(64, 0) + Bytes{0, 8, 1, 2}),
       DecodeResult::kCutShort},
      {"a delta past a row's end", Bitmap(4, 2, 8, 1, 54 + 1024, palette + Bytes{0, 2, 5, 0, 0, 1}),
       DecodeResult::kBadData},
      {"the pixels inside the headers", Bitmap(2, 2, 24, 0, 40, Bytes(16, 1)), DecodeResult::kBadHeader},
      {"a header of 20 bytes", Bytes{'B', 'M'} + Le32(0) + Le32(0) + Le32(34) + Le32(20) + Bytes(32, 1),
       DecodeResult::kBadHeader},
      {"a header cut short", Bytes{'B', 'M'} + Le32(0) + Le32(0) + Le32(54) + Le32(40) + Bytes(20, 1),
       DecodeResult::kCutShort},
      {"a negative width", Bitmap(-2, 2, 24, 0, 54, Bytes(16, 1)), DecodeResult::kBadHeader},
      {"bit fields of split masks", Bitmap(2, 2, 16, 3, 66, Le32(0xF00F) + Le32(0x0F00) + Le32(0xF0) + Bytes(8, 1)),
       DecodeResult::kBadHeader},
      {"2-bit pixels", Bitmap(2, 2, 2, 0, 54 + 16, Bytes(16 + 8, 1)), DecodeResult::kUnsupported},
      {"JPEG pixels", Bitmap(2, 2, 0, 4, 54, Bytes(16, 1)), DecodeResult::kUnsupported},
      {"an array of bitmaps", Bytes{'B', 'A'} + Bytes(60, 0), DecodeResult::kUnsupported},
      {"8193 x -8192", Bitmap(8193, -8192, 24, 0, 54, Bytes(4, 1)), DecodeResult::kTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PixelImage image;
    EXPECT_EQ(DecodeBitmap(c.file, image), c.result);
    EXPECT_TRUE(image.pixels.empty());
  }
}

}  // namespace
}  // namespace morvex

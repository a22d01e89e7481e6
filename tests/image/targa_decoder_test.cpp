/*
 * Feeds Targa files built in memory to DecodeTarga and checks both halves of its answer, the
 * DecodeResult and the PixelImage. A refused file must leave the image without pixels, so each
 * case starts from a fresh image. For the accepted file, the picture loaded through the library
 * serves as the reference for the decoder's pixels.
 */
#include "image/targa_decoder.h"

#include <gtest/gtest.h>

#include "image/decoder_comparison.h"
#include "support/byte_pieces.h"

namespace morvex {
namespace {

class TargaDecoderTest : public ::testing::Test {
 protected:
  ImageLibrary library;
};

std::vector<std::uint8_t> Header(std::uint8_t colorMapType, std::uint8_t type, std::uint16_t mapLength,
                                 std::uint16_t width, std::uint16_t height, std::uint8_t pixelBits) {
  // Entries are 24 bits wide when there is a map, so the 256-entry map of the cut-short case needs
  // 768 bytes and gets 700.
  return testing::TargaHeader(colorMapType, type, 0, mapLength, colorMapType != 0 ? 24 : 0, width, height, pixelBits);
}

using testing::operator+;

// Each refusal names the check that made it; a claim the file cannot hold is
// refused before the picture's memory is taken.
TEST_F(TargaDecoderTest, RefusesDamagedAndUnknownFilesForTheirReason) {
  using Bytes = std::vector<std::uint8_t>;
  Bytes flat;
  for (const testing::VariantTwin& twin : testing::TargaTwins()) {
    // A twin of this name must exist: the first case below takes five bytes off its end.
    if (twin.name == "flat_rle") flat = twin.variant;
  }
  // Worked sizes: 2 x 2 pixels of 24 bits need 12 bytes, and 11 are given. Three 0xFF packets
  // repeat 128 pixels each, 384 of the 67,108,864 claimed.
  struct Case {
    const char* name;
    Bytes file;
    DecodeResult result;
  } cases[] = {
      {"packets ending a packet early", std::vector(flat.begin(), flat.end() - 5), DecodeResult::kCutShort},
      {"a repeat packet without its pixel", Header(0, 10, 0, 2, 2, 24) + Bytes{0x83, 1, 2}, DecodeResult::kCutShort},
      {"8192 x 8192 claimed by three packets", Header(0, 11, 0, 8192, 8192, 8) + Bytes{0xFF, 1, 0xFF, 1, 0xFF, 1},
       DecodeResult::kCutShort},
      {"stored pixels a byte short", Header(0, 2, 0, 2, 2, 24) + Bytes(11, 7), DecodeResult::kCutShort},
      {"a colour map cut short", Header(1, 1, 256, 2, 2, 8) + Bytes(700, 7), DecodeResult::kCutShort},
      {"colour-mapped without a map", Header(0, 1, 0, 2, 2, 8) + Bytes(4, 7), DecodeResult::kBadHeader},
      {"true colour of 8 bits", Header(0, 2, 0, 2, 2, 8) + Bytes(4, 7), DecodeResult::kBadHeader},
      {"grey of 24 bits", Header(0, 3, 0, 2, 2, 24) + Bytes(12, 7), DecodeResult::kBadHeader},
      {"colour-mapped values of 24 bits", Header(1, 1, 4, 2, 2, 24) + Bytes(24, 7), DecodeResult::kBadHeader},
      {"map entries of 8 bits",
       [&] {
         Bytes file = Header(1, 1, 4, 2, 2, 8) + Bytes(8, 7);
         // Byte 7 holds the bits per map entry. Four one-byte entries and four pixels fill the 8
         // bytes exactly, so the file is not refused for being short.
         file[7] = 8;
         return file;
       }(),
       DecodeResult::kUnsupported},
      {"Huffman-coded type 32", Header(0, 32, 0, 2, 2, 8) + Bytes(4, 7), DecodeResult::kUnsupported},
      {"8192 x 8193", Header(0, 2, 0, 8192, 8193, 24) + Bytes(3, 7), DecodeResult::kTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PixelImage image;
    EXPECT_EQ(DecodeTarga(c.file, image), c.result);
    EXPECT_TRUE(image.pixels.empty());
  }
}

// The library copies a 255 x 255 stamp out of the 0 bytes before the footer;
// the decoder never reads the extension area, and gives the picture itself.
TEST_F(TargaDecoderTest, EmptyPostageStampGivesThePicture) {
  const std::vector<std::uint8_t> file = testing::EmptyPostageStampTarga();
  ASSERT_EQ(file.size(), 12829u);
  PixelImage image;
  ASSERT_EQ(DecodeTarga(file, image), DecodeResult::kDecoded);
  // 18 header bytes and 12,288 of pixels; the 523 bytes after them are left out, so the library
  // sees no stamp.
  const std::vector<std::uint8_t> plain(file.begin(), file.begin() + 18 + 64 * 64 * 3);
  PixelImage expected;
  ASSERT_EQ(testing::LoadThroughLibrary(plain, expected), ImageResult::kLoaded);
  testing::ExpectSamePixels(expected, image);
}

TEST_F(TargaDecoderTest, ShortFilesAreRefused) {
  const std::vector<std::uint8_t> file = testing::TargaVariants().front().bytes;
  // Starts with an empty span and stops one byte before the whole file.
  for (std::size_t length = 0; length < file.size(); ++length) {
    SCOPED_TRACE(length);
    PixelImage image;
    EXPECT_EQ(DecodeTarga(std::span(file).first(length), image), DecodeResult::kCutShort);
    EXPECT_TRUE(image.pixels.empty());
  }
}

}  // namespace
}  // namespace morvex

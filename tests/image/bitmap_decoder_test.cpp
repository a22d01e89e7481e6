/*
 * Holds DecodeBitmap to the image library's verdict and pixels, over generated variants and two
 * corpus folders, and checks separately that an oversized header is refused with no pixels stored.
 */
#include "image/bitmap_decoder.h"

#include <gtest/gtest.h>

#include "image/decoder_comparison.h"

namespace morvex {
namespace {

using testing::ExpectSameAsLibrary;
using testing::ExpectSameOnCorpus;

class BitmapDecoderTest : public ::testing::Test {
 protected:
  ImageLibrary library;
};

TEST_F(BitmapDecoderTest, EveryVariantAsTheLibraryReadsIt) {
  for (const testing::VariantFile& file : testing::BitmapVariants()) ExpectSameAsLibrary(file, DecodeBitmap);
}

TEST_F(BitmapDecoderTest, EveryCorpusFileAsTheLibraryReadsIt) {
  ExpectSameOnCorpus("image", FIF_BMP, DecodeBitmap);
  ExpectSameOnCorpus("bitmap_decoder", FIF_BMP, DecodeBitmap);
}

TEST_F(BitmapDecoderTest, SizeIsJudgedFromTheHeaderAlone) {
  // 8193 x -8192 (top-down) claimed by a 58-byte file.
  std::vector<std::uint8_t> file = testing::BitmapVariants().front().bytes;
  file.resize(58);
  // Both sides are stored low byte first: 01 20 00 00 is 0x2001, or 8193, and 00 E0 FF FF is
  // 0xFFFFE000, or -8192.
  file[18] = 0x01, file[19] = 0x20, file[20] = 0, file[21] = 0;
  file[22] = 0x00, file[23] = 0xE0, file[24] = 0xFF, file[25] = 0xFF;
  PixelImage image;
  EXPECT_EQ(DecodeBitmap(file, image), DecodeResult::kTooLarge);
  EXPECT_TRUE(image.pixels.empty());
}

}  // namespace
}  // namespace morvex

/*
 * Compares DecodePcx with the image library's reading over the PCX variants and two corpora, then
 * checks that an oversized header is refused and leaves no pixels.
 */
#include "image/pcx_decoder.h"

#include <gtest/gtest.h>

#include "image/decoder_comparison.h"

namespace morvex {
namespace {

using testing::ExpectSameAsLibrary;
using testing::ExpectSameOnCorpus;

class PcxDecoderTest : public ::testing::Test {
 protected:
  ImageLibrary library;
};

TEST_F(PcxDecoderTest, EveryVariantAsTheLibraryReadsIt) {
  for (const testing::VariantFile& file : testing::PcxVariants()) ExpectSameAsLibrary(file, DecodePcx);
}

TEST_F(PcxDecoderTest, EveryCorpusFileAsTheLibraryReadsIt) {
  ExpectSameOnCorpus("image", FIF_PCX, DecodePcx);
  ExpectSameOnCorpus("pcx_decoder", FIF_PCX, DecodePcx);
}

TEST_F(PcxDecoderTest, SizeIsJudgedFromTheHeaderAlone) {
  // A single byte follows the header, so kTooLarge rather than kUnreadable shows that the size is
  // judged before missing pixel data. Three planes of 8192 bytes a line fit the claimed width.
  std::vector<std::uint8_t> file(128 + 1, 0);
  file[0] = 0x0A, file[1] = 5, file[2] = 1, file[3] = 8;
  file[8] = 0xFF, file[9] = 0x1F;    // right 8191
  file[10] = 0x00, file[11] = 0x20;  // bottom 8192
  file[65] = 3;
  file[66] = 0x00, file[67] = 0x20;
  PixelImage image;
  EXPECT_EQ(DecodePcx(file, image), DecodeResult::kTooLarge);
  EXPECT_TRUE(image.pixels.empty());
}

}  // namespace
}  // namespace morvex

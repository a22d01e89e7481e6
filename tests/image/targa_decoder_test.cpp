#include "image/targa_decoder.h"

#include <gtest/gtest.h>

#include "image/decoder_comparison.h"

namespace morvex {
namespace {

using testing::ExpectSameAsLibrary;
using testing::ExpectSameOnCorpus;

class TargaDecoderTest : public ::testing::Test {
 protected:
  ImageLibrary library;
};

TEST_F(TargaDecoderTest, EveryVariantAsTheLibraryReadsIt) {
  for (const testing::VariantFile& file : testing::TargaVariants()) ExpectSameAsLibrary(file, DecodeTarga);
}

TEST_F(TargaDecoderTest, EveryCorpusFileAsTheLibraryReadsIt) {
  ExpectSameOnCorpus("image", FIF_TARGA, DecodeTarga);
  ExpectSameOnCorpus("targa_decoder", FIF_TARGA, DecodeTarga, {testing::EmptyPostageStampTarga()});
}

// The library copies a 255 x 255 stamp out of the 0 bytes before the footer;
// the decoder never reads the extension area, and gives the picture itself.
TEST_F(TargaDecoderTest, EmptyPostageStampGivesThePicture) {
  const std::vector<std::uint8_t> file = testing::EmptyPostageStampTarga();
  ASSERT_EQ(file.size(), 12829u);
  PixelImage image;
  ASSERT_EQ(DecodeTarga(file, image), DecodeResult::kDecoded);
  const std::vector<std::uint8_t> plain(file.begin(), file.begin() + 18 + 64 * 64 * 3);
  PixelImage expected;
  ASSERT_EQ(testing::LoadThroughLibrary(plain, expected), ImageResult::kLoaded);
  testing::ExpectSamePixels(expected, image);
}

TEST_F(TargaDecoderTest, SizeIsJudgedFromTheHeaderAlone) {
  // 8192 x 8193 claimed by a file with one pixel in it.
  std::vector<std::uint8_t> file(18 + 3, 0);
  file[2] = 2;
  file[12] = 0x00, file[13] = 0x20;
  file[14] = 0x01, file[15] = 0x20;
  file[16] = 24;
  PixelImage image;
  EXPECT_EQ(DecodeTarga(file, image), DecodeResult::kTooLarge);
  EXPECT_TRUE(image.pixels.empty());
}

TEST_F(TargaDecoderTest, ShortFilesAreRefused) {
  const std::vector<std::uint8_t> file = testing::TargaVariants().front().bytes;
  for (std::size_t length = 0; length < file.size(); ++length) {
    SCOPED_TRACE(length);
    PixelImage image;
    EXPECT_NE(DecodeTarga(std::span(file).first(length), image), DecodeResult::kDecoded);
    EXPECT_TRUE(image.pixels.empty());
  }
}

}  // namespace
}  // namespace morvex

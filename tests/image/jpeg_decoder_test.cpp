#include "image/jpeg_decoder.h"

#include <gtest/gtest.h>

#include "image/decoder_comparison.h"

namespace morvex {
namespace {

using testing::ExpectSameAsLibrary;
using testing::ExpectSameOnCorpus;

class JpegDecoderTest : public ::testing::Test {
 protected:
  ImageLibrary library;
};

TEST_F(JpegDecoderTest, EveryVariantAsTheLibraryReadsIt) {
  for (const testing::VariantFile& file : testing::JpegVariants()) ExpectSameAsLibrary(file, DecodeJpeg);
}

TEST_F(JpegDecoderTest, EveryCorpusFileAsTheLibraryReadsIt) {
  ExpectSameOnCorpus("image", FIF_JPEG, DecodeJpeg);
  ExpectSameOnCorpus("jpeg_decoder", FIF_JPEG, DecodeJpeg, {testing::ExifCountJpeg(), testing::FiveChannelJpeg()});
}

// The library's Exif reader looks for the next directory 12 x 0xFFFF bytes on
// and crashes; the decoder reads no metadata and gives the picture.
TEST_F(JpegDecoderTest, ExifDirectoryCountIsNeverRead) {
  const std::vector<std::uint8_t> base = testing::PatternJpeg(16, 16);
  PixelImage expected, image;
  ASSERT_EQ(testing::LoadThroughLibrary(base, expected), ImageResult::kLoaded);
  ASSERT_EQ(DecodeJpeg(testing::ExifCountJpeg(), image), DecodeResult::kDecoded);
  testing::ExpectSamePixels(expected, image);
}

// Five channels have no place in a pixel; the library writes past its rows for
// them, the decoder refuses them.
TEST_F(JpegDecoderTest, FiveChannelsAreRefused) {
  PixelImage image;
  EXPECT_EQ(DecodeJpeg(testing::FiveChannelJpeg(), image), DecodeResult::kUnsupported);
  EXPECT_TRUE(image.pixels.empty());
}

// A frame header claiming 8192 x 8193 in a small file is refused before the
// library sets memory aside for it.
TEST_F(JpegDecoderTest, SizeIsJudgedFromTheFrameHeader) {
  std::vector<std::uint8_t> file = testing::PatternJpeg(16, 16);
  for (std::size_t i = 2; i + 8 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xC0) {
      file[i + 5] = 0x20, file[i + 6] = 0x01;  // height 8193
      file[i + 7] = 0x20, file[i + 8] = 0x00;  // width 8192
      break;
    }
  }
  PixelImage image;
  EXPECT_EQ(DecodeJpeg(file, image), DecodeResult::kTooLarge);
  EXPECT_TRUE(image.pixels.empty());
}

}  // namespace
}  // namespace morvex

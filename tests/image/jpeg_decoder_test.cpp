#include "image/jpeg_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image/decoder_comparison.h"

namespace morvex {
namespace {

using testing::ExpectSameAsLibrary;
using testing::ExpectSameOnCorpus;

class JpegDecoderTest : public ::testing::Test {
 protected:
  ImageLibrary library;
};

// The image library fills what a cut file lacks; TurboJPEG, the oracle on
// Linux, says where the data ran out (independent_readers_test.cpp). On both
// systems the library agrees on the rest.
bool IsCut(const testing::VariantFile& file) { return file.name.find("truncated") != std::string::npos; }

std::vector<std::vector<std::uint8_t>> CutVariants() {
  std::vector<std::vector<std::uint8_t>> cut;
  for (const testing::VariantFile& file : testing::JpegVariants()) {
    if (IsCut(file)) cut.push_back(file.bytes);
  }
  return cut;
}

TEST_F(JpegDecoderTest, EveryWholeVariantAsTheLibraryReadsIt) {
  for (const testing::VariantFile& file : testing::JpegVariants()) {
    if (!IsCut(file)) ExpectSameAsLibrary(file, DecodeJpeg);
  }
}

TEST_F(JpegDecoderTest, EveryWholeCorpusFileAsTheLibraryReadsIt) {
  std::vector<std::vector<std::uint8_t>> left = CutVariants();
  ExpectSameOnCorpus("image", FIF_JPEG, DecodeJpeg, left);
  left.push_back(testing::ExifCountJpeg());
  left.push_back(testing::FiveChannelJpeg());
  ExpectSameOnCorpus("jpeg_decoder", FIF_JPEG, DecodeJpeg, left);
}

// Data that ends before the last row, wherever it ends, leaves the picture
// short: the library would fill the rest with grey. An end of image missing
// after the last row takes nothing from the picture.
TEST_F(JpegDecoderTest, DataEndingBeforeTheLastRowIsRefused) {
  const std::vector<testing::VariantFile> variants = testing::JpegVariants();
  for (const char* name : {"ycc420", "progressive420", "arithmetic"}) {
    SCOPED_TRACE(name);
    const auto found = std::ranges::find(variants, name, &testing::VariantFile::name);
    ASSERT_NE(found, variants.end());
    const std::vector<std::uint8_t>& file = found->bytes;
    ASSERT_EQ(file[file.size() - 2], 0xFF);
    PixelImage whole, image;
    ASSERT_EQ(DecodeJpeg(file, whole), DecodeResult::kDecoded);
    for (const std::size_t percent : {20u, 60u, 90u}) {
      SCOPED_TRACE(percent);
      EXPECT_EQ(DecodeJpeg(std::span(file).first(file.size() * percent / 100), image), DecodeResult::kCutShort);
      EXPECT_TRUE(image.pixels.empty());
    }
    // Arithmetic decoding meets a marker without a word, so only the end of
    // the file tells that its data ran out.
    if (found->name == "arithmetic") continue;
    // Cut inside the scan data and closed with an end of image, as some tools
    // save what they could not finish.
    std::vector<std::uint8_t> closed(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() * 6 / 10));
    closed.insert(closed.end(), {0xFF, 0xD9});
    EXPECT_EQ(DecodeJpeg(closed, image), DecodeResult::kCutShort);
    if (found->name == "ycc420") {
      ASSERT_EQ(DecodeJpeg(std::span(file).first(file.size() - 2), image), DecodeResult::kDecoded);
      testing::ExpectSamePixels(whole, image);
    }
  }
}

// 8192 x 8192 claimed by 16 x 16 of data: a bit a block is the least Huffman
// coding spends, so the file is refused before the picture is set aside.
TEST_F(JpegDecoderTest, AClaimTheDataCannotHoldIsRefused) {
  const std::vector<std::uint8_t> file = testing::ClaimingJpeg(8192, 8192);
  EXPECT_LT(file.size(), 1000u);
  PixelImage image;
  EXPECT_EQ(DecodeJpeg(file, image), DecodeResult::kCutShort);
  EXPECT_TRUE(image.pixels.empty());
  // Within what the data can hold, the same file is read, its rows past the
  // data's end refused as any cut file is.
  EXPECT_EQ(DecodeJpeg(testing::ClaimingJpeg(16, 16), image), DecodeResult::kDecoded);
}

// Each scan is a pass over the whole picture; real files have about ten.
TEST_F(JpegDecoderTest, AFloodOfScansIsRefused) {
  PixelImage image;
  EXPECT_EQ(DecodeJpeg(testing::ScanFloodJpeg(64, 200), image), DecodeResult::kDecoded);
  EXPECT_EQ(DecodeJpeg(testing::ScanFloodJpeg(64, 300), image), DecodeResult::kBadData);
  EXPECT_TRUE(image.pixels.empty());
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
  PixelImage image;
  EXPECT_EQ(DecodeJpeg(testing::ClaimingJpeg(8192, 8193), image), DecodeResult::kTooLarge);
  EXPECT_TRUE(image.pixels.empty());
}

}  // namespace
}  // namespace morvex

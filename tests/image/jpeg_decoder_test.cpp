#include "image/jpeg_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "image/decoder_comparison.h"
#include "image/image_format.h"

namespace morvex {
namespace {

using testing::ComparedDecoder;
using testing::LibraryComparisonTest;
using testing::ReaderCase;
using testing::ReaderComparisonTest;
using testing::VariantFile;

class JpegDecoderTest : public ::testing::Test {
 protected:
  ImageLibrary library;
};

// The image library fills what a cut file lacks; TurboJPEG, the oracle on
// Linux, says where the data ran out. On both systems the library agrees on
// the rest.
bool IsCut(const VariantFile& file) { return file.name.find("truncated") != std::string::npos; }

std::vector<VariantFile> WholeVariants() {
  std::vector<VariantFile> files = testing::JpegVariants();
  std::erase_if(files, IsCut);
  return files;
}

std::vector<VariantFile> CutVariants() {
  std::vector<VariantFile> files = testing::JpegVariants();
  std::erase_if(files, [](const VariantFile& file) { return !IsCut(file); });
  return files;
}

// The library's Exif reader looks for the next directory 12 x 0xFFFF bytes on
// and crashes; the decoder reads no metadata and gives the picture.
std::vector<testing::VariantTwin> ExifTwin() {
  return {{"Exif directory of 0xFFFF entries", testing::ExifCountJpeg(), testing::PatternJpeg(16, 16)}};
}

// Five channels have no place in a pixel; the library writes past its rows for
// them (FiveChannelsAreRefused).
std::vector<std::vector<std::uint8_t>> FiveChannels() { return {testing::FiveChannelJpeg()}; }

// libjpeg-turbo's words for the data running out: at the end of the file, or at
// a marker in the middle of a scan.
bool DataRanOut(const std::string& warning) {
  return warning.find("Premature end of JPEG file") != std::string::npos ||
         warning.find("premature end of data segment") != std::string::npos;
}

// The two variants the program reads and TurboJPEG does not: a marker the
// library does not know, which the program has always stepped over, and two
// channels of no named colour space, which TurboJPEG has no pixel format for.
bool BeyondTurboJpeg(const std::string& name) {
  return name.ends_with("reserved_marker") || name.ends_with("two_channels");
}

// The variants, and on Linux the JPEGs of the corpora with TurboJPEG's verdict:
// a file it refuses, or whose data it finds running out, is refused.
std::vector<ReaderCase> JpegCases() {
  std::vector<ReaderCase> cases;
  for (VariantFile& file : testing::JpegVariants()) {
    const bool read = !IsCut(file) && !file.name.starts_with("refused") && file.name != "corrupt_scan";
    // stb_image reads no arithmetic coding, two channels or unknown markers.
    const unsigned unlike = BeyondTurboJpeg(file.name)  ? testing::kReferenceDiffers | testing::kStbDiffers
                            : file.name == "arithmetic" ? testing::kStbDiffers
                                                        : 0u;
    cases.push_back({file.name, std::move(file.bytes), read, std::nullopt, unlike});
  }
  if (!testing::HaveLibraryReaders()) return cases;
  for (const char* folder : {"image", "jpeg_decoder"}) {
    for (VariantFile& file : testing::CorpusFiles(folder)) {
      if (IdentifyImage(file.bytes) != ImageKind::kJpeg || BeyondTurboJpeg(file.name) ||
          file.bytes == testing::FiveChannelJpeg()) {
        continue;
      }
      const std::optional<testing::TurboJpegReading> reading = testing::ReadWithTurboJpeg(file.bytes);
      const bool read = reading && !DataRanOut(reading->warning);
      cases.push_back({file.name, std::move(file.bytes), read, std::nullopt, testing::kStbDiffers});
    }
  }
  return cases;
}

// TurboJPEG's words exactly (the fast transform and plain upsampling, as the
// decoder's), and stb_image's, which has a transform and upsampling of its own,
// near them.
void ExpectJpegReaders(const ReaderCase& c, const PixelImage& decoded) {
  if (testing::HaveLibraryReaders() && (c.unlike & testing::kReferenceDiffers) == 0) {
    const std::optional<testing::TurboJpegReading> reading = testing::ReadWithTurboJpeg(c.bytes);
    if (!c.read) {
      EXPECT_TRUE(!reading || DataRanOut(reading->warning)) << "TurboJPEG reads it, warning " << reading->warning;
    } else {
      ASSERT_TRUE(reading) << "TurboJPEG refuses it";
      ASSERT_FALSE(DataRanOut(reading->warning)) << "TurboJPEG: " << reading->warning;
      testing::ExpectSameWords(reading->image, decoded, "TurboJPEG");
    }
  }
  if (!c.read || (c.unlike & testing::kStbDiffers) != 0) return;
  const std::optional<PixelImage> stb = testing::ReadWithStb(c.bytes);
  ASSERT_TRUE(stb) << "stb_image refuses it";
  ASSERT_EQ(stb->width, decoded.width);
  ASSERT_EQ(stb->height, decoded.height);
  long total = 0;
  for (std::size_t i = 0; i < decoded.pixels.size(); ++i) {
    for (int shift = 0; shift < 32; shift += 8) {
      total += std::abs(static_cast<int>(stb->pixels[i] >> shift & 0xFF) -
                        static_cast<int>(decoded.pixels[i] >> shift & 0xFF));
    }
  }
  // The fine patterns of these pictures differ by up to 10 levels on
  // average; a picture upside down or with red and blue swapped, by 40 or more.
  EXPECT_LT(static_cast<double>(total) / static_cast<double>(decoded.pixels.size() * 3), 16.0);
}

const ComparedDecoder kJpeg{.name = "Jpeg",
                            .decode = DecodeJpeg,
                            .variants = WholeVariants,
                            .twins = ExifTwin,
                            .damaged = CutVariants,
                            .corpora = {"image", "jpeg_decoder"},
                            .format = FIF_JPEG,
                            .crafted = FiveChannels,
                            .cases = JpegCases,
                            .readers = ExpectJpegReaders};

INSTANTIATE_TEST_SUITE_P(Jpeg, LibraryComparisonTest, ::testing::Values(kJpeg), testing::DecoderName);
INSTANTIATE_TEST_SUITE_P(Jpeg, ReaderComparisonTest, ::testing::Values(kJpeg), testing::DecoderName);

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

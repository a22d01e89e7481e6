// Each decoder against the readers of other libraries (support/independent_readers.h
// says which is the oracle for what), on the generated variants and the corpora.
#include "support/independent_readers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "image/bitmap_decoder.h"
#include "image/decoder_comparison.h"
#include "image/gif_decoder.h"
#include "image/image_format.h"
#include "image/jpeg_decoder.h"
#include "image/png_decoder.h"
#include "image/targa_decoder.h"
#include "support/decoder_variants.h"
#include "support/gif_files.h"
#include "support/png_files.h"

namespace morvex {
namespace {

using testing::Decoder;
using testing::VariantFile;
using Bytes = std::vector<std::uint8_t>;

#define SKIP_WITHOUT_LIBRARY_READERS()                                                                       \
  if (!testing::HaveLibraryReaders()) {                                                                      \
    GTEST_SKIP() << "libspng, giflib and TurboJPEG are not cross-built for Windows: compared on Linux only"; \
  }

// ------------------------------------------------------------------ JPEG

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

void ExpectSameAsTurboJpeg(const VariantFile& file) {
  SCOPED_TRACE(file.name);
  const std::optional<testing::TurboJpegReading> reading = testing::ReadWithTurboJpeg(file.bytes);
  PixelImage decoded;
  const DecodeResult result = DecodeJpeg(file.bytes, decoded);
  if (!reading) {
    EXPECT_NE(result, DecodeResult::kDecoded) << "TurboJPEG refuses it";
    return;
  }
  if (DataRanOut(reading->warning)) {
    EXPECT_NE(result, DecodeResult::kDecoded) << "TurboJPEG: " << reading->warning;
    return;
  }
  ASSERT_EQ(result, DecodeResult::kDecoded)
      << "TurboJPEG reads it" << (reading->warning.empty() ? "" : ", warning ") << reading->warning;
  testing::ExpectSameWords(reading->image, decoded, "TurboJPEG");
}

TEST(IndependentReadersTest, JpegAsTurboJpegReadsIt) {
  SKIP_WITHOUT_LIBRARY_READERS();
  for (const VariantFile& file : testing::JpegVariants()) {
    if (!BeyondTurboJpeg(file.name)) ExpectSameAsTurboJpeg(file);
  }
  for (const char* folder : {"image", "jpeg_decoder"}) {
    for (const VariantFile& file : testing::CorpusFiles(folder)) {
      if (IdentifyImage(file.bytes) == ImageKind::kJpeg && !BeyondTurboJpeg(file.name) &&
          file.bytes != testing::FiveChannelJpeg()) {
        ExpectSameAsTurboJpeg(file);
      }
    }
  }
}

// stb_image has a transform and upsampling of its own: its words are near ours,
// not the same. It reads no arithmetic coding, two channels or unknown markers.
TEST(IndependentReadersTest, JpegNearWhatStbImageReads) {
  for (const VariantFile& file : testing::JpegVariants()) {
    if (file.name == "arithmetic" || BeyondTurboJpeg(file.name) || file.name.starts_with("truncated") ||
        file.name == "corrupt_scan") {
      continue;
    }
    SCOPED_TRACE(file.name);
    const std::optional<PixelImage> oracle = testing::ReadWithStb(file.bytes);
    PixelImage decoded;
    ASSERT_EQ(oracle.has_value(), DecodeJpeg(file.bytes, decoded) == DecodeResult::kDecoded);
    if (!oracle) continue;
    ASSERT_EQ(oracle->width, decoded.width);
    ASSERT_EQ(oracle->height, decoded.height);
    long total = 0;
    for (std::size_t i = 0; i < decoded.pixels.size(); ++i) {
      for (int shift = 0; shift < 32; shift += 8) {
        total += std::abs(static_cast<int>(oracle->pixels[i] >> shift & 0xFF) -
                          static_cast<int>(decoded.pixels[i] >> shift & 0xFF));
      }
    }
    // The fine patterns of these pictures differ by up to 10 levels on
    // average; a picture upside down or with red and blue swapped, by 40 or more.
    EXPECT_LT(static_cast<double>(total) / static_cast<double>(decoded.pixels.size() * 3), 16.0);
  }
}

}  // namespace
}  // namespace morvex

// Each decoder against the readers of other libraries (support/independent_readers.h
// says which is the oracle for what), on the generated variants and the corpora.
#include "support/independent_readers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <utility>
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

// ------------------------------------------------------------------ TGA, BMP

// Where stb_image reads a variant, the decoder gives its words, but for the
// variants named here, each with why: what stb_image does not read as the
// format says, and what the decoders still read as the image library did. stb_image refuses several that the
// decoders read (a colour map beside true colour, run-length BMPs, the V2 and
// V3 info headers, 16- and 32-bit OS/2 headers); those have no second reader.
struct StbDifference {
  const char* name;  // the variant, or the end of its name
  const char* why;
};

void ExpectSameAsStb(const std::vector<VariantFile>& files, Decoder decode,
                     std::span<const StbDifference> differences) {
  for (const VariantFile& file : files) {
    if (std::ranges::any_of(differences, [&](const StbDifference& d) { return file.name.ends_with(d.name); })) continue;
    const std::optional<PixelImage> oracle = testing::ReadWithStb(file.bytes);
    if (!oracle) continue;
    SCOPED_TRACE(file.name);
    PixelImage decoded;
    const DecodeResult result = decode(file.bytes, decoded);
    // stb_image fills what a cut file lacks.
    if (result == DecodeResult::kCutShort) continue;
    ASSERT_EQ(result, DecodeResult::kDecoded) << "stb_image reads it";
    testing::ExpectSameWords(*oracle, decoded, "stb_image");
  }
}

constexpr StbDifference kTargaDifferences[] = {
    {"_origin1", "stb_image does not flip a picture stored right to left"},
    {"_origin3", "stb_image does not flip a picture stored right to left"},
    {"refused_mapped16_depth", "a depth the format does not give the type, which stb_image converts"},
    {"refused_grey24", "a depth the format does not give the type, which stb_image converts"},
    {"refused_true8", "a depth the format does not give the type, which stb_image converts"},
    {"mapped16_values", "colour map indices of 16 bits read otherwise"},
    {"mapped16_values_rle", "colour map indices of 16 bits read otherwise"},
    // Older corpus files, of recipes the variants no longer have.
    {"targa_decoder/mapped15", "15-bit colour map entries coloured otherwise"},
    {"targa_decoder/mapped16", "16-bit colour map entries coloured otherwise"},
    {"first_past_length", "a colour map whose first entry is past its length coloured otherwise"},
    {"targa_decoder/mapped32_first3", "a colour map's first entry read otherwise"},
    {"tga-rle-cache-overrun.tga", "a packet past the picture's end read otherwise"},
};

constexpr StbDifference kBitmapDifferences[] = {
    // stb_image leaves entries of an OS/2 colour table unset: valgrind finds its
    // words for them uninitialised.
    {"bits1_os2", "OS/2 colour tables read otherwise"},
    {"bits4_os2", "OS/2 colour tables read otherwise"},
    {"bits8_os2", "OS/2 colour tables read otherwise"},
    // stb_image widens by repeating the high bits, the decoder times 255 / 31 (or 63),
    // truncated, as the image library did.
    {"bits16", "5-bit samples widened otherwise"},
    {"bits16_top_down", "5-bit samples widened otherwise"},
    {"bits16_565", "5- and 6-bit samples widened otherwise"},
    {"bits16_555_fields", "5-bit samples widened otherwise"},
    {"bits16_565_top_down", "5- and 6-bit samples widened otherwise"},
    {"bits16_plain_v56", "5-bit samples widened otherwise"},
    {"bits16_565_v108", "5- and 6-bit samples widened otherwise"},
    {"bits16_plain_v108", "5-bit samples widened otherwise"},
    {"bits16_565_v124", "5- and 6-bit samples widened otherwise"},
    {"bits16_plain_v124", "5-bit samples widened otherwise"},
    {"bits4_few_colors", "indices past a short colour table coloured otherwise"},
    {"bits8_few_colors", "indices past a short colour table coloured otherwise"},
    {"refused_zero_width", "stb_image gives a picture of no pixels"},
    // Older corpus files, of recipes the variants no longer have.
    {"bitmap_decoder/bits8_v56", "a colour table after a V5-sized header read otherwise"},
    {"bitmap_decoder/bits8_v108", "a colour table after a V4 header read otherwise"},
    {"bitmap_decoder/bits8_v124", "a colour table after a V5 header read otherwise"},
};

// A decoder's own corpus and the files of the image corpus in its format.
std::vector<VariantFile> Corpus(const std::string& folder, ImageKind kind) {
  std::vector<VariantFile> files = testing::CorpusFiles(folder);
  for (VariantFile& file : testing::CorpusFiles("image")) {
    if (IdentifyImage(file.bytes) == kind) files.push_back(std::move(file));
  }
  return files;
}

TEST(IndependentReadersTest, TargaAsStbImageReadsIt) {
  ExpectSameAsStb(testing::TargaVariants(), DecodeTarga, kTargaDifferences);
  ExpectSameAsStb(Corpus("targa_decoder", ImageKind::kTarga), DecodeTarga, kTargaDifferences);
}

TEST(IndependentReadersTest, BitmapAsStbImageReadsIt) {
  ExpectSameAsStb(testing::BitmapVariants(), DecodeBitmap, kBitmapDifferences);
  ExpectSameAsStb(Corpus("bitmap_decoder", ImageKind::kBitmap), DecodeBitmap, kBitmapDifferences);
}

}  // namespace
}  // namespace morvex

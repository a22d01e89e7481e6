#include "image/decoder_comparison.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "image/bitmap_decoder.h"
#include "image/pcx_decoder.h"
#include "image/targa_decoder.h"

namespace morvex {
namespace {

using testing::Decoder;
using testing::VariantFile;
using testing::VariantTwin;

std::vector<VariantFile> NoFiles() { return {}; }
std::vector<std::vector<std::uint8_t>> NoneCrafted() { return {}; }
std::vector<std::vector<std::uint8_t>> TargaCrafted() { return {testing::EmptyPostageStampTarga()}; }

// A decoder proven against the image library: the variants it reads alike,
// those it misreads (each with a plainer twin it reads right), those it fills
// in where the decoder refuses them (for `damagedAs`, as that; for none, for
// any reason), and the decoder's own fuzz corpus, less the files crafted to
// crash the library.
struct ComparedDecoder {
  const char* name;
  Decoder decode;
  std::vector<VariantFile> (*variants)();
  std::vector<VariantTwin> (*twins)();
  std::vector<VariantFile> (*damaged)();
  std::optional<DecodeResult> damagedAs;
  const char* corpus;
  FREE_IMAGE_FORMAT format;
  std::vector<std::vector<std::uint8_t>> (*crafted)();
};

void PrintTo(const ComparedDecoder& decoder, std::ostream* out) { *out << decoder.name; }

class DecoderComparisonTest : public ::testing::TestWithParam<ComparedDecoder> {
 protected:
  ImageLibrary library;
};

TEST_P(DecoderComparisonTest, EveryVariantAsTheLibraryReadsIt) {
  for (const VariantFile& file : GetParam().variants()) testing::ExpectSameAsLibrary(file, GetParam().decode);
}

TEST_P(DecoderComparisonTest, EveryVariantTheLibraryMisreadsAsItsTwin) {
  testing::ExpectSameAsTwins(GetParam().twins(), GetParam().decode);
}

TEST_P(DecoderComparisonTest, RefusesWhatTheLibraryFillsIn) {
  for (const VariantFile& file : GetParam().damaged()) {
    SCOPED_TRACE(file.name);
    PixelImage image;
    const DecodeResult result = GetParam().decode(file.bytes, image);
    EXPECT_NE(result, DecodeResult::kDecoded);
    if (GetParam().damagedAs) {
      EXPECT_EQ(result, *GetParam().damagedAs);
    }
    EXPECT_TRUE(image.pixels.empty());
  }
}

TEST_P(DecoderComparisonTest, EveryCorpusFileAsTheLibraryReadsIt) {
  std::vector<std::vector<std::uint8_t>> misread = GetParam().crafted();
  for (const VariantTwin& twin : GetParam().twins()) misread.push_back(twin.variant);
  for (const VariantFile& file : GetParam().damaged()) misread.push_back(file.bytes);
  testing::ExpectSameOnCorpus(GetParam().corpus, GetParam().format, GetParam().decode, misread);
}

INSTANTIATE_TEST_SUITE_P(
    Decoders, DecoderComparisonTest,
    ::testing::Values(ComparedDecoder{"Bitmap", DecodeBitmap, testing::BitmapVariants, testing::BitmapTwins,
                                      testing::BitmapDamaged, std::nullopt, "bitmap_decoder", FIF_BMP, NoneCrafted},
                      ComparedDecoder{"Pcx", DecodePcx, testing::PcxVariants, testing::PcxTwins, testing::PcxDamaged,
                                      DecodeResult::kCutShort, "pcx_decoder", FIF_PCX, NoneCrafted},
                      ComparedDecoder{"Targa", DecodeTarga, testing::TargaVariants, testing::TargaTwins, NoFiles,
                                      std::nullopt, "targa_decoder", FIF_TARGA, TargaCrafted}),
    [](const ::testing::TestParamInfo<ComparedDecoder>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace morvex

// The TGA and BMP decoders against stb_image (support/independent_readers.h says
// which reader is the oracle for what), on the generated variants and the
// corpora; the GIF, PNG and JPEG decoders meet their readers in
// ReaderComparisonTest, with the cases of their own tests.
#include "support/independent_readers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "image/bitmap_decoder.h"
#include "image/decoder_comparison.h"
#include "image/image_format.h"
#include "image/targa_decoder.h"
#include "support/decoder_variants.h"

namespace morvex {
namespace {

using testing::Decoder;
using testing::VariantFile;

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

/*
 * Holds a decoder to what other libraries make of the same files, with the expectations coming
 * from the ComparedDecoder row that is the test's parameter. The LibraryComparisonTest bodies
 * cover generated variants that are read alike, judged by a plainer twin or refused, and then the
 * corpus files that none of these account for. The ReaderComparisonTest body checks the verdict on
 * each case and passes the pixels on to the row's readers.
 */
#include "image/decoder_comparison.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "image/bitmap_decoder.h"
#include "image/pcx_decoder.h"
#include "image/targa_decoder.h"

namespace morvex::testing {
namespace {

TEST_P(LibraryComparisonTest, EveryVariantAsTheLibraryReadsIt) {
  // `variants` is called without a null check, unlike `twins` and `damaged`, so each row has to
  // set it.
  for (const VariantFile& file : GetParam().variants()) ExpectSameAsLibrary(file, GetParam().decode);
}

TEST_P(LibraryComparisonTest, EveryVariantTheLibraryMisreadsAsItsTwin) {
  if (GetParam().twins != nullptr) ExpectSameAsTwins(GetParam().twins(), GetParam().decode);
}

TEST_P(LibraryComparisonTest, RefusesWhatTheLibraryFillsIn) {
  if (GetParam().damaged == nullptr) return;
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

// Every file of the corpora that the library takes for the format, but for the
// variants above that it misreads, the files crafted to crash it, and the
// corpus files it misreads, which get their own verdict.
TEST_P(LibraryComparisonTest, EveryCorpusFileAsTheLibraryReadsIt) {
  const ComparedDecoder& decoder = GetParam();
  // Files to pass over, matched by their bytes and not their names, so a corpus copy of a variant
  // is skipped under whatever name it has. The list has to be complete before the last loop reads
  // it.
  std::vector<std::vector<std::uint8_t>> left;
  if (decoder.crafted != nullptr) left = decoder.crafted();
  if (decoder.twins != nullptr) {
    for (const VariantTwin& twin : decoder.twins()) left.push_back(twin.variant);
  }
  if (decoder.damaged != nullptr) {
    for (const VariantFile& file : decoder.damaged()) left.push_back(file.bytes);
  }
  std::vector<VariantFile> files;
  for (const std::string& folder : decoder.corpora) {
    const std::vector<VariantFile> corpus = CorpusFiles(folder);
    // An empty folder would otherwise add nothing to compare and go unnoticed.
    ASSERT_FALSE(corpus.empty()) << folder;
    files.insert(files.end(), corpus.begin(), corpus.end());
  }
  for (const CorpusVerdict& verdict : decoder.misread) {
    SCOPED_TRACE(verdict.name);
    // The name includes its folder, as CorpusFiles builds it. A name that is not found ends the
    // test before the iterator is used.
    const auto file = std::ranges::find(files, verdict.name, &VariantFile::name);
    ASSERT_NE(file, files.end()) << "not in the corpora";
    PixelImage image;
    EXPECT_EQ(decoder.decode(file->bytes, image), verdict.result);
    // The verdict has been checked just above, so the library's different reading must not be held
    // against the file below.
    left.push_back(file->bytes);
  }
  for (const VariantFile& file : files) {
    // The image folder is shared by all three rows, so the library's own format detection picks
    // out this row's files.
    if (std::ranges::find(left, file.bytes) == left.end() && LibraryFormat(file.bytes) == decoder.format) {
      ExpectSameAsLibrary(file, decoder.decode);
    }
  }
}

// The decoder's verdict is the case's; the format's readers judge its words.
TEST_P(ReaderComparisonTest, EveryCaseAsTheOtherReadersReadIt) {
  const std::vector<ReaderCase> cases = GetParam().cases();
  ASSERT_FALSE(cases.empty());
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    PixelImage decoded;
    const DecodeResult result = GetParam().decode(c.bytes, decoded);
    if ((result == DecodeResult::kDecoded) != c.read) {
      ADD_FAILURE() << "the decoder " << (c.read ? "refuses" : "reads") << " it";
      continue;
    }
    if (c.refusedAs) {
      EXPECT_EQ(result, *c.refusedAs);
    }
    if (!c.read) {
      EXPECT_TRUE(decoded.pixels.empty());
    }
    GetParam().readers(c, decoded);
  }
  // Comes after the loop, so the verdicts have been checked by the time the test reports itself
  // skipped.
  if (!HaveLibraryReaders()) {
    GTEST_SKIP() << "libspng, giflib and TurboJPEG are not cross-built for Windows: there the verdicts are compared, "
                    "and the words with stb_image alone";
  }
}

std::vector<std::vector<std::uint8_t>> TargaCrafted() { return {EmptyPostageStampTarga()}; }

// Fields left out take the null or empty defaults of ComparedDecoder, which the tests read as
// nothing to check: Targa has no `damaged`, so its refusal test returns at once. Designated
// initialisers have to follow the order in which the struct declares its fields.
INSTANTIATE_TEST_SUITE_P(
    Decoders, LibraryComparisonTest,
    ::testing::Values(
        // Two 2 x 2 pictures of 24 bits in 0 and 4 bytes of pixels, which the
        // library fills with black.
        ComparedDecoder{.name = "Bitmap",
                        .decode = DecodeBitmap,
                        .variants = BitmapVariants,
                        .twins = BitmapTwins,
                        .damaged = BitmapDamaged,
                        .corpora = {"bitmap_decoder", "image"},
                        .format = FIF_BMP,
                        .misread = {{"image/7dfc271a92f05d8732357c7d602dcb7373776c2f", DecodeResult::kCutShort},
                                    {"image/9f53104fe035e3d95f5f55ddced92c915b1dd891", DecodeResult::kCutShort}}},
        ComparedDecoder{.name = "Pcx",
                        .decode = DecodePcx,
                        .variants = PcxVariants,
                        .twins = PcxTwins,
                        .damaged = PcxDamaged,
                        .damagedAs = DecodeResult::kCutShort,
                        .corpora = {"pcx_decoder", "image"},
                        .format = FIF_PCX},
        // The library refuses packets that its cache of a row's share of the
        // file cannot hold; they are whole.
        ComparedDecoder{.name = "Targa",
                        .decode = DecodeTarga,
                        .variants = TargaVariants,
                        .twins = TargaTwins,
                        .corpora = {"targa_decoder", "image"},
                        .format = FIF_TARGA,
                        .misread = {{"image/tga-rle-cache-overrun.tga", DecodeResult::kDecoded}},
                        .crafted = TargaCrafted}),
    DecoderName);

}  // namespace
}  // namespace morvex::testing

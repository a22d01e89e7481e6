// Where the decoders and the independent readers disagreed on fuzzed files
// (fuzz/decoder_agreement.cpp finds them), each class as it is settled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "image/decoder_comparison.h"
#include "image/jpeg_decoder.h"
#include "support/decoder_variants.h"

namespace morvex {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes JpegVariant(const std::string& name) {
  const std::vector<testing::VariantFile> variants = testing::JpegVariants();
  const auto found = std::ranges::find(variants, name, &testing::VariantFile::name);
  return found == variants.end() ? Bytes{} : found->bytes;
}

// Where the entropy-coded data of the first scan begins.
std::size_t FirstScanData(const Bytes& file) {
  for (std::size_t at = 0; at + 3 < file.size(); ++at) {
    if (file[at] == 0xFF && file[at + 1] == 0xDA) return at + 2 + (std::size_t{file[at + 2]} << 8 | file[at + 3]);
  }
  return file.size();
}

// The first bytes of the first scan turned to one bits (each 0xFF stuffed with
// a zero, as the data has it), the rest left as it was. No Huffman code is all
// one bits, and to the arithmetic decoder they are a value too wide for any
// coefficient: the library warns, puts a zero in and reads on out of step.
Bytes OnesAtScanStart(Bytes file, std::size_t bytes) {
  const auto at = static_cast<std::ptrdiff_t>(FirstScanData(file));
  file.erase(file.begin() + at, file.begin() + at + static_cast<std::ptrdiff_t>(bytes));
  for (std::size_t i = 0; i < bytes; ++i) file.insert(file.begin() + at, {0xFF, 0x00});
  return file;
}

// Pillow takes these as they come and djpeg writes them with a warning: the
// picture is not the file's, and the decoder refuses it as stb_image does.
TEST(DecoderAgreementTest, JpegDataNoCodeSpellsIsRefused) {
  struct Case {
    const char* variant;
    std::size_t ones;  // bytes of one bits that make the data no code spells
  };
  for (const Case& c : {Case{"ycc420", 2}, Case{"grey", 2}, Case{"restarts", 2}, Case{"arithmetic", 8}}) {
    SCOPED_TRACE(c.variant);
    const Bytes whole = JpegVariant(c.variant);
    ASSERT_FALSE(whole.empty());
    PixelImage image;
    ASSERT_EQ(DecodeJpeg(whole, image), DecodeResult::kDecoded);
    EXPECT_EQ(DecodeJpeg(OnesAtScanStart(whole, c.ones), image), DecodeResult::kBadData);
    EXPECT_TRUE(image.pixels.empty());
  }
}

// A restart marker of the wrong number is a warning too, but the library
// steps over it and reads the data after it as the next interval's, which it
// is: the picture is the whole file's.
TEST(DecoderAgreementTest, JpegRestartMarkerOfTheWrongNumberIsRead) {
  const Bytes whole = JpegVariant("restarts_progressive");
  Bytes renumbered = whole;
  const auto marker = std::ranges::adjacent_find(
      renumbered.begin() + static_cast<std::ptrdiff_t>(FirstScanData(whole)), renumbered.end(),
      [](std::uint8_t a, std::uint8_t b) { return a == 0xFF && b >= 0xD0 && b <= 0xD7; });
  ASSERT_NE(marker, renumbered.end());
  // Four on: neither the next two restarts nor the two before, which the
  // library would take for a lost interval or a repeated one.
  marker[1] = static_cast<std::uint8_t>(0xD0 + (marker[1] - 0xD0 + 4) % 8);
  PixelImage expected, image;
  ASSERT_EQ(DecodeJpeg(whole, expected), DecodeResult::kDecoded);
  ASSERT_EQ(DecodeJpeg(renumbered, image), DecodeResult::kDecoded);
  testing::ExpectSamePixels(expected, image);
}

}  // namespace
}  // namespace morvex

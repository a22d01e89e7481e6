#include "image/gif_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "image/decoder_comparison.h"
#include "support/gif_files.h"
#include "support/independent_readers.h"

namespace morvex {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::CodeWriter;
using testing::ColorTable;
using testing::GifRecipe;
using testing::MakeGif;
using testing::PutSubBlocks;
using testing::ReaderCase;
using testing::ReaderComparisonTest;

// The decoder's words are those of the readers that read the file: giflib's
// where every index has a colour, stb_image's where the frame is also the whole
// screen, and the image library's where some index is past the colour table,
// as neither of the others gives those pixels a colour. Only giflib tells which
// pixels those are, so on Windows, which has no giflib, the verdict alone is
// compared.
void ExpectGifReaders(const ReaderCase& c, const PixelImage& decoded) {
  if (!c.read || (c.unlike & testing::kVerdictOnly) != 0 || !testing::HaveLibraryReaders()) return;
  std::size_t past = 0;
  const std::optional<PixelImage> giflib = testing::ReadWithGiflib(c.bytes, &past);
  const bool giflibReads = (c.unlike & testing::kReferenceDiffers) == 0;
  ASSERT_EQ(giflib.has_value(), giflibReads) << "giflib " << (giflib ? "reads" : "refuses") << " it";
  if (past != 0) {
    PixelImage library;
    ASSERT_EQ(testing::LoadThroughLibrary(c.bytes, library), ImageResult::kLoaded);
    testing::ExpectSameWords(library, decoded, "the image library");
    return;
  }
  if (giflib) testing::ExpectSameWords(*giflib, decoded, "giflib");
  const std::optional<PixelImage> stb = testing::ReadWithStb(c.bytes);
  if (stb && stb->width == decoded.width && stb->height == decoded.height) {
    testing::ExpectSameWords(*stb, decoded, "stb_image", true);
  }
}

// Every colour table, transparency, layout and code size of users' files.
void AddVariants(std::vector<ReaderCase>& out) {
  struct Case {
    const char* name;
    GifRecipe recipe;
    bool read = true;
  };
  std::vector<Case> cases;
  for (std::size_t entries : {2u, 4u, 8u, 16u, 32u, 128u, 256u}) {
    GifRecipe global;
    global.globalEntries = entries;
    cases.push_back({"global table", global});
    GifRecipe local = global;
    local.globalEntries = 0;
    local.localEntries = entries;
    cases.push_back({"local table", local});
    GifRecipe both = global;
    both.localEntries = entries == 2 ? 16 : 2;
    cases.push_back({"local table over a global one", both});
    GifRecipe transparent = global;
    transparent.transparent = static_cast<int>(entries / 2);
    cases.push_back({"transparent index", transparent});
    GifRecipe wide = global;
    wide.minimumCodeSize = 8;  // indices past the table
    cases.push_back({"indices past the table", wide});
  }
  GifRecipe none;
  none.minimumCodeSize = 8;
  cases.push_back({"no colour table", none});
  for (unsigned height : {1u, 2u, 3u, 4u, 5u, 8u, 9u, 17u}) {
    GifRecipe interlaced;
    interlaced.globalEntries = 16;
    interlaced.interlaced = true;
    interlaced.height = height;
    interlaced.seed = height;
    cases.push_back({"interlaced", interlaced});
  }
  GifRecipe screen;
  screen.globalEntries = 16;
  screen.screenWidth = 40;
  screen.screenHeight = 30;
  screen.left = 3;
  screen.top = 4;
  cases.push_back({"screen larger than the image", screen});
  GifRecipe large;
  large.globalEntries = 256;
  large.width = 301;
  large.height = 203;
  cases.push_back({"large, the table full and cleared", large});
  GifRecipe cleared = large;
  cleared.clearEvery = 300;
  cases.push_back({"clear codes", cleared});
  GifRecipe small = large;
  small.blockSize = 1;
  cases.push_back({"one-byte sub-blocks", small});
  GifRecipe frames;
  frames.globalEntries = 16;
  frames.secondImage = true;
  frames.transparent = 3;
  cases.push_back({"two images", frames});
  GifRecipe truncated = large;
  truncated.pixelsShort = 20000;
  cases.push_back({"LZW data ending early", truncated, false});
  GifRecipe over = frames;
  over.pixelsShort = -50;
  cases.push_back({"LZW data going on", over});
  // Past 8 bits a code size names indices no colour table has.
  for (int codeSize : {1, 2, 3, 7, 8, 9, 11}) {
    GifRecipe odd;
    odd.globalEntries = 4;
    odd.minimumCodeSize = codeSize;
    odd.width = 40;
    odd.height = 30;
    cases.push_back({"code size", odd, codeSize <= 8});
  }
  GifRecipe transparentPast;
  transparentPast.globalEntries = 4;
  transparentPast.transparent = 16;
  cases.push_back({"transparent index at the table's end", transparentPast});
  transparentPast.transparent = 200;
  cases.push_back({"transparent index past the table", transparentPast});
  for (const Case& c : cases) {
    out.push_back({std::string(c.name) + " (" + std::to_string(c.recipe.globalEntries) + "/" +
                       std::to_string(c.recipe.localEntries) + ", " + std::to_string(c.recipe.height) +
                       " rows, code size " + std::to_string(c.recipe.minimumCodeSize) + ")",
                   MakeGif(c.recipe), c.read});
  }
}

// Damaged files: every block is walked to the trailer before a pixel is
// decoded, and the codes must fill the frame.
void AddDamaged(std::vector<ReaderCase>& out) {
  GifRecipe recipe;
  recipe.globalEntries = 16;
  const Bytes good = MakeGif(recipe);
  struct Case {
    std::string name;
    Bytes file;
    bool read;
    bool giflibReads = read;
  };
  std::vector<Case> cases;
  cases.push_back({"whole", good, true});
  cases.push_back({"no trailer", Bytes(good.begin(), good.end() - 1), false});
  {
    Bytes f(good.begin(), good.end() - 1);
    f.push_back(0x3A);
    cases.push_back({"unknown block", f, false});
  }
  cases.push_back({"cut in the image data", Bytes(good.begin(), good.end() - 6), false});
  // giflib reads any version; stb_image and the image library only these two.
  for (const char* version : {"GIFx9a", "GIF88a", "GIF89b"}) {
    Bytes f = good;
    std::copy(version, version + 6, f.begin());
    cases.push_back({std::string("version ") + version, f, false});
  }
  {
    Bytes f(good.begin(), good.begin() + 13 + 48);
    f.push_back(0x3B);
    cases.push_back({"no image", f, false});
  }
  {
    GifRecipe zero = recipe;
    zero.width = 0;
    zero.screenWidth = 5;
    cases.push_back({"zero width", MakeGif(zero), false});
  }
  for (int codeSize : {0, 9, 12, 13, 23}) {
    Bytes f = good;
    f[13 + 48 + 10] = static_cast<std::uint8_t>(codeSize);  // the code size byte after the descriptor
    cases.push_back({"code size " + std::to_string(codeSize), f, false});
  }
  {
    Bytes f = good;
    f.insert(f.end() - 1, {0x21, 0xFE, 3, 'a', 'b', 'c', 0});
    cases.push_back({"comment after the image", f, true});
  }
  {
    // A graphic control whose block is empty: its fields are read from the bytes after it.
    Bytes f = good;
    f.insert(f.begin() + 13 + 48, {0x21, 0xF9, 0, 0x21, 0xF9, 0});
    cases.push_back({"empty graphic controls", f, true, false});
  }
  for (const Case& c : cases) {
    out.push_back({c.name, c.file, c.read, std::nullopt, c.giflibReads ? 0u : testing::kReferenceDiffers});
  }
}

// A GIF87a of one frame filling its screen, four colours, its codes of minimum
// code size 2 in sub-blocks of `blockSize` bytes.
Bytes CodedGif(std::uint8_t width, std::uint8_t height, const Bytes& codes, std::size_t blockSize = 255) {
  Bytes f = {'G', 'I', 'F', '8', '7', 'a', width, 0, height, 0, 0x81, 0, 0};
  const Bytes table = ColorTable(4, 9);
  f.insert(f.end(), table.begin(), table.end());
  f.insert(f.end(), {0x2C, 0, 0, 0, 0, width, 0, height, 0, 0, 2});
  PutSubBlocks(f, codes, blockSize);
  f.push_back(0x3B);
  return f;
}

// Codes crafted one by one, for a frame of 6 x 3 or of as many pixels as the
// codes spell: a string made from itself is read, and a code that has no
// string yet or an end before the frame is full refuses the file.
void AddCodeStreams(std::vector<ReaderCase>& out) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> codes;  // code, bits
    unsigned pixels;
  } cases[] = {
      {"self-made entry", {{4, 3}, {1, 3}, {6, 3}, {2, 3}, {7, 4}, {5, 4}}, 7},
      {"no clear first", {{1, 3}, {2, 3}, {3, 3}, {1, 3}, {5, 3}}, 18},
      {"entry of the table before a clear",
       {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {6, 3}, {4, 3}, {7, 3}, {1, 3}},
       18},
      {"entry of its own right after a clear", {{4, 3}, {6, 3}, {2, 3}, {6, 3}, {3, 4}, {4, 4}, {6, 4}, {6, 4}}, 18},
      {"code past the next", {{4, 3}, {1, 3}, {7, 3}, {2, 3}}, 18},
      // One past the next, then codes enough to fill the frame: only the stop
      // at that code refuses it.
      {"code one past the next, the frame filled after it",
       {{4, 3}, {1, 3}, {7, 3}, {1, 3}, {1, 4}, {1, 4}, {1, 4}, {1, 4}, {1, 4}, {1, 4},
        {1, 4}, {1, 4}, {1, 5}, {1, 5}, {1, 5}, {1, 5}, {1, 5}, {1, 5}, {1, 5}, {1, 5}},
       18},
      {"end code early", {{4, 3}, {1, 3}, {5, 3}, {2, 3}}, 18},
      {"only a clear", {{4, 3}}, 18},
  };
  for (const Case& c : cases) {
    CodeWriter writer;
    for (const auto& [code, bits] : c.codes) writer.Put(code, bits);
    const auto width = static_cast<std::uint8_t>(c.pixels == 18 ? 6 : c.pixels);
    const std::uint8_t height = c.pixels == 18 ? 3 : 1;
    out.push_back({c.name, CodedGif(width, height, writer.Finish(), 2), c.pixels != 18});
  }
}

// Zeros until the codes have 12 bits, the table's 2048th entry next, then a
// code past it: the file is refused, however many codes follow to fill the frame.
void AddCodePastTheNextAtTwelveBits(std::vector<ReaderCase>& out) {
  CodeWriter writer;
  writer.Put(4, 3);
  int size = 3;
  for (int next = 6, codes = 0; size < 12; ++codes) {
    writer.Put(0, size);
    if (codes > 0) ++next;
    if (next > (1 << size) - 1) ++size;
  }
  writer.Put(4095, 12);
  for (int i = 0; i < 4096; ++i) writer.Put(0, 12);
  out.push_back({"a code past the next at 12 bits", CodedGif(64, 64, writer.Finish()), false, DecodeResult::kBadData});
}

// Every code spells at most one index more than the one before it, so six
// sub-blocks of 3-bit codes give at most 8.3 million pixels, not the 67 million
// claimed: the file is refused before the picture is set aside. 32 x 32 of the
// same codes are read.
TEST(GifDecoderTest, AClaimTheCodesCannotFillIsRefused) {
  const Bytes file = testing::ClaimingGif(8192);
  EXPECT_LT(file.size(), 1600u);
  PixelImage image;
  EXPECT_EQ(DecodeGif(file, image), DecodeResult::kCutShort);
  EXPECT_TRUE(image.pixels.empty());
  EXPECT_EQ(DecodeGif(testing::ClaimingGif(32), image), DecodeResult::kDecoded);
}

TEST(GifDecoderTest, RefusesAScreenOverThePixelLimit) {
  GifRecipe recipe;
  recipe.globalEntries = 4;
  // The screen alone claims 81,000,000 pixels; the image keeps the recipe's default size, so the
  // limit has to be applied to the screen.
  recipe.screenWidth = 9000;
  recipe.screenHeight = 9000;
  PixelImage image;
  EXPECT_EQ(DecodeGif(MakeGif(recipe), image), DecodeResult::kTooLarge);
  EXPECT_TRUE(image.pixels.empty());
}

// giflib's verdict on every GIF of the corpora (on Linux), but for the versions
// it does not check and the empty graphic control it refuses (both as above);
// every other file is refused for its header.
void AddCorpora(std::vector<ReaderCase>& out) {
  for (const char* folder : {"image", "gif_decoder"}) {
    for (testing::VariantFile& file : testing::CorpusFiles(folder)) {
      const Bytes& bytes = file.bytes;
      if (bytes.size() < 3 || !std::equal(bytes.begin(), bytes.begin() + 3, "GIF")) {
        out.push_back({file.name, bytes, false, DecodeResult::kBadHeader, testing::kVerdictOnly});
      } else if (testing::HaveLibraryReaders() && !file.name.ends_with("version-89i.gif")) {
        const bool read = testing::ReadWithGiflib(bytes).has_value();
        out.push_back({file.name, bytes, read});
      }
    }
  }
}

std::vector<ReaderCase> GifCases() {
  std::vector<ReaderCase> cases;
  AddVariants(cases);
  AddDamaged(cases);
  AddCodeStreams(cases);
  AddCodePastTheNextAtTwelveBits(cases);
  AddCorpora(cases);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Gif, ReaderComparisonTest,
                         ::testing::Values(testing::ComparedDecoder{
                             .name = "Gif", .decode = DecodeGif, .cases = GifCases, .readers = ExpectGifReaders}),
                         testing::DecoderName);

}  // namespace
}  // namespace morvex

#include "image/gif_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "image/decoder_comparison.h"
#include "support/gif_files.h"
#include "support/memory_file_system.h"
#include "support/image_library.h"

namespace morvex {
namespace {

using testing::LoadThroughLibrary;

using Bytes = std::vector<std::uint8_t>;
using testing::CodeWriter;
using testing::ColorTable;
using testing::GifRecipe;
using testing::MakeGif;
using testing::PutSubBlocks;

// The library's verdict is the one the case expects, and the decoder agrees with it.
void ExpectSameAsLibrary(const std::vector<std::uint8_t>& bytes, bool expectLoaded) {
  PixelImage expected;
  ASSERT_EQ(LoadThroughLibrary(bytes, expected) == ImageResult::kLoaded, expectLoaded)
      << "the library's verdict is not the one the case expects";
  testing::ExpectSameAsLibrary({"", bytes}, DecodeGif);
}

TEST(GifDecoderTest, GivesTheLibrarysPixelsForEveryVariant) {
  struct Case {
    const char* name;
    GifRecipe recipe;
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
  cases.push_back({"LZW data ending early", truncated});
  GifRecipe over = frames;
  over.pixelsShort = -50;
  cases.push_back({"LZW data going on", over});
  for (int codeSize : {1, 2, 3, 7, 11}) {
    GifRecipe odd;
    odd.globalEntries = 4;
    odd.minimumCodeSize = codeSize;
    odd.width = 40;
    odd.height = 30;
    cases.push_back({"code size", odd});
  }
  GifRecipe transparentPast;
  transparentPast.globalEntries = 4;
  transparentPast.transparent = 16;
  cases.push_back({"transparent index at the table's end", transparentPast});
  transparentPast.transparent = 200;
  cases.push_back({"transparent index past the table", transparentPast});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " (" + std::to_string(c.recipe.globalEntries) + "/" +
                 std::to_string(c.recipe.localEntries) + ", " + std::to_string(c.recipe.height) + " rows, code size " +
                 std::to_string(c.recipe.minimumCodeSize) + ")");
    ExpectSameAsLibrary(MakeGif(c.recipe), true);
  }
}

// Damaged files: the library walks every block to the trailer before it
// decodes a pixel.
TEST(GifDecoderTest, RefusesWhatTheLibraryRefuses) {
  GifRecipe recipe;
  recipe.globalEntries = 16;
  const Bytes good = MakeGif(recipe);
  struct Case {
    std::string name;
    Bytes file;
    bool loaded;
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
  for (int codeSize : {0, 12, 13, 23}) {
    Bytes f = good;
    f[13 + 48 + 10] = static_cast<std::uint8_t>(codeSize);  // the code size byte after the descriptor
    cases.push_back({"code size " + std::to_string(codeSize), f, true});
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
    cases.push_back({"empty graphic controls", f, true});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSameAsLibrary(c.file, c.loaded);
  }
}

// Codes crafted one by one: the library's table keeps strings across a clear,
// and a code past the next one ends the image.
TEST(GifDecoderTest, ReadsOddCodeStreamsAsTheLibraryDoes) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> codes;  // code, bits
  } cases[] = {
      {"no clear first", {{1, 3}, {2, 3}, {3, 3}, {1, 3}, {5, 3}}},
      {"stale entry after a clear", {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {6, 3}, {4, 3}, {7, 3}, {1, 3}}},
      {"self-made entry", {{4, 3}, {6, 3}, {2, 3}, {6, 3}, {3, 4}, {4, 4}, {6, 4}, {6, 4}}},
      {"code past the next", {{4, 3}, {1, 3}, {7, 3}, {2, 3}}},
      {"end code early", {{4, 3}, {1, 3}, {5, 3}, {2, 3}}},
      {"only a clear", {{4, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CodeWriter writer;
    for (const auto& [code, bits] : c.codes) writer.Put(code, bits);
    Bytes f = {'G', 'I', 'F', '8', '7', 'a', 6, 0, 3, 0, 0x81, 0, 0};
    const Bytes table = ColorTable(4, 9);
    f.insert(f.end(), table.begin(), table.end());
    f.insert(f.end(), {0x2C, 0, 0, 0, 0, 6, 0, 3, 0, 0, 2});
    PutSubBlocks(f, writer.Finish(), 2);
    f.push_back(0x3B);
    ExpectSameAsLibrary(f, true);
  }
}

TEST(GifDecoderTest, RefusesAScreenOverThePixelLimit) {
  GifRecipe recipe;
  recipe.globalEntries = 4;
  recipe.screenWidth = 9000;
  recipe.screenHeight = 9000;
  PixelImage image;
  EXPECT_EQ(DecodeGif(MakeGif(recipe), image), DecodeResult::kTooLarge);
  EXPECT_TRUE(image.pixels.empty());
}

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(GifDecoderTest, AgreesWithTheLibraryOnTheFuzzCorpora) {
  for (const char* folder : {"image", "gif_decoder"}) {
    const std::filesystem::path root = std::filesystem::path(MORVEX_SOURCE_DIR) / "fuzz" / "corpus" / folder;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
      SCOPED_TRACE(entry.path().string());
      const Bytes bytes = ReadFile(entry.path());
      if (bytes.size() >= 3 && std::equal(bytes.begin(), bytes.begin() + 3, "GIF")) {
        PixelImage expected;
        ExpectSameAsLibrary(bytes, LoadThroughLibrary(bytes, expected) == ImageResult::kLoaded);
      } else {
        PixelImage image;
        EXPECT_EQ(DecodeGif(bytes, image), DecodeResult::kBadHeader);
      }
    }
  }
}

}  // namespace
}  // namespace morvex

/*
 * Checks how colours become table keys and that NearestColor gives the same index whichever way it
 * finds it: from a table, through the search grid or by searching the plain colour list. The
 * expected indices come from the literal reference search or from a built table. One test follows
 * a palette from loading through building its grid to release, and the last one covers channels
 * that have no key and a palette with no colours.
 */
#include "color/color_lookup.h"

#include <gtest/gtest.h>

#include <vector>

#include "color/color_search_grid.h"
#include "color/color_table_build.h"
#include "color/reference_search.h"
#include "color/sample_palettes.h"
#include "support/memory_file_system.h"

namespace morvex {
namespace {

using samples::BuiltTable;
using samples::KeyFactPalette;
using samples::LoadedPalette;
using testing::MemoryFileSystem;

TEST(Keys, PlaceColoursAsTheTableFileDoes) {
  EXPECT_EQ(Key24(1, 2, 3), 66051u);
  EXPECT_EQ(Key24(255, 255, 255), 16777215u);
  // The 16-bit key divides each channel by 15 and drops the remainder: 255 gives 17 and 128 gives
  // 8, so 17 * 1024 + 8 * 32 = 17664. 120 also gives 8 and shares the key, while 14 falls to 0 and
  // 29 to 1.
  EXPECT_EQ(Key16(255, 128, 0), 17664u);
  EXPECT_EQ(Key16(255, 120, 0), 17664u);
  EXPECT_EQ(Key16(14, 15, 29), 0u << 10 | 1u << 5 | 1u);
}

TEST(NearestColor, SearchesExactlyWithoutATable) {
  for (const auto& colors : {samples::RandomPalette(5), samples::GameLikePalette(), samples::GreyRamp(),
                             samples::CoarseLattice(), samples::ManyDuplicates(), samples::LoneLastColor()}) {
    const Palette withGrid = LoadedPalette(colors);
    // Gets the colours alone, with neither table nor grid, so the same questions also go through
    // the unaided search.
    Palette plain;
    plain.colors = colors;
    for (std::uint32_t i = 0; i < 100000; ++i) {
      // The multiplier is odd, so different values of i stay different in the low 24 bits: 100000
      // distinct colours, spread over the whole range.
      const std::uint32_t c = (i * 2654435761u) & 0xFFFFFFu;
      const std::uint32_t r = c >> 16, g = c >> 8 & 255, b = c & 255;
      const std::uint8_t expected = reference::LiteralNearest(
          colors, static_cast<std::int32_t>(r), static_cast<std::int32_t>(g), static_cast<std::int32_t>(b));
      ASSERT_EQ(NearestColor(withGrid, r, g, b), expected) << r << "," << g << "," << b;
      ASSERT_EQ(NearestColor(plain, r, g, b), expected) << r << "," << g << "," << b;
    }
    // Channels beyond 255 have no key and no grid cell; the search changes its
    // arithmetic at 2048.
    for (const auto& [r, g, b] :
         {std::array{300u, 0u, 465u}, {2047u, 2047u, 2047u}, {2048u, 10u, 0u}, {20000u, 255u, 4000u}}) {
      // For 20000, 255, 4000 the squares add up to at most 416065025, which fits the reference's
      // 32-bit sum, and the root, about 20400, stays below its starting 32767. Much larger
      // channels would break the reference itself.
      const std::uint8_t expected = reference::LiteralNearest(
          colors, static_cast<std::int32_t>(r), static_cast<std::int32_t>(g), static_cast<std::int32_t>(b));
      ASSERT_EQ(NearestColor(withGrid, r, g, b), expected) << r << "," << g << "," << b;
      ASSERT_EQ(NearestColor(plain, r, g, b), expected) << r << "," << g << "," << b;
    }
  }
}

TEST(NearestColor, SearchGridAgreesWithTheTableForEveryColour) {
  const auto colors = samples::RandomPalette(1);
  const Palette palette = LoadedPalette(colors);
  const auto table = BuiltTable(colors, false);
  std::uint32_t mismatches = 0;
  for (std::uint32_t key = 0; key < kTable24Size; ++key) {
    // Mismatches are counted and checked once at the end, which spares an assertion for each of
    // the 16777216 keys.
    mismatches += NearestColor(palette, key >> 16, key >> 8 & 255, key & 255) != table[key] ? 1u : 0u;
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST(NearestColor, SearchesALoadedPaletteWithAndWithoutItsGrid) {
  MemoryFileSystem files;
  std::vector<std::uint8_t> act;
  for (const std::uint32_t c : samples::RandomPalette(9)) {
    // Writes red, green, blue, the byte order LoadPalette reads back into colour words.
    for (const int shift : {16, 8, 0}) act.push_back(static_cast<std::uint8_t>(c >> shift));
  }
  files.AddFile("q2.act", act);
  Palette palette;
  ASSERT_EQ(LoadPalette(files, palette, "q2.act"), PaletteResult::kLoaded);
  // The grid is the business of a run without a table, not of the load.
  EXPECT_TRUE(palette.search.cells.empty());
  const std::uint8_t expected = reference::LiteralNearest(palette.colors, 10, 200, 30);
  EXPECT_EQ(NearestColor(palette, 10, 200, 30), expected);
  // Building the grid may change how the answer is found but not the answer, so the same colour is
  // asked before and after.
  BuildColorSearchGrid(palette.colors, palette.search);
  EXPECT_EQ(palette.search.cells.size(), 32768u);
  EXPECT_EQ(NearestColor(palette, 10, 200, 30), expected);
  ReleasePalette(palette);
  EXPECT_TRUE(palette.search.cells.empty());
  EXPECT_TRUE(palette.search.colors.empty());
}

TEST(NearestColor, ReadsOnlyWithinTheTable) {
  Palette palette = LoadedPalette(KeyFactPalette());
  // Filled with 200, an index the searches below do not give, so each result tells whether the
  // table or the search answered.
  palette.table.assign(kTable16Size, 200);
  EXPECT_EQ(NearestColor(palette, 14, 255, 0), 200);
  // Channels beyond 255 have no key: they are searched.
  EXPECT_EQ(NearestColor(palette, 300, 140, 0), 1);
  palette.table.assign(kTable24Size, 200);
  EXPECT_EQ(NearestColor(palette, 1, 2, 400), 0);
  // With no colours and no table the answer is index 0.
  EXPECT_EQ(NearestColor(Palette{}, 1, 2, 3), 0);
}

}  // namespace
}  // namespace morvex

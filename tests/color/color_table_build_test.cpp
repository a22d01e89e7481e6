#include "color/color_table_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "color/reference_search.h"
#include "color/sample_palettes.h"
#include "color/table_keys.h"
#include "support/limited_threads.h"

namespace morvex {
namespace {

using reference::ColorOfKey;
using reference::IntegerNearest;

struct NamedPalette {
  const char* name;
  std::vector<std::uint32_t> colors;
};

// Each shape strains the choice differently, for instance by many ties or by a colour far from the
// rest; a palette added here joins every test that loops over this list.
std::vector<NamedPalette> SamplePalettes() {
  return {{"random", samples::RandomPalette(1)},
          {"many duplicates", samples::ManyDuplicates()},
          {"all equal", samples::AllEqual()},
          {"coarse lattice", samples::CoarseLattice()},
          {"game-like ramps", samples::GameLikePalette()},
          {"grey ramp", samples::GreyRamp()},
          {"lone last colour", samples::LoneLastColor()}};
}

// Sets the colours alone, so the palette handed to the build has no table or grid of its own.
Palette PaletteOf(const std::vector<std::uint32_t>& colors) {
  Palette palette;
  palette.colors = colors;
  return palette;
}

// Every 64th key on average, spread over the whole table by an odd multiplier.
void ExpectSampledKeysMatch(const ColorTable& table, const std::vector<std::uint32_t>& colors) {
  std::size_t mismatches = 0;
  for (std::uint32_t i = 0; i < (1u << 18); ++i) {
    // An odd multiplier keeps the 262144 keys distinct in 24 bits; i = 1 gives 0x3779B1, the
    // colour 55, 121, 177. The table is indexed unchecked, so it must be a full 24-bit one.
    const std::uint32_t key = (i * 2654435761u) & 0xFFFFFFu;
    const auto c = ColorOfKey(false, key);
    // The order of the && matters: ++mismatches runs for each wrong key, so the total is complete,
    // while only the first five are printed.
    if (table[key] != IntegerNearest(colors, c.red, c.green, c.blue) && ++mismatches <= 5) {
      // int{} makes the index print as a number; a std::uint8_t would be streamed as a character.
      ADD_FAILURE() << "key " << key << ": " << int{table[key]} << " instead of "
                    << int{IntegerNearest(colors, c.red, c.green, c.blue)};
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

// Returns a.size() when nothing differs. This form of std::mismatch takes no end for b, so b must
// be at least as long as a; callers settle the sizes first.
std::size_t FirstDifference(const ColorTable& a, const std::vector<std::uint8_t>& b) {
  return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin());
}

TEST(BuildColorTable, MatchesTheSearchForEveryKeyOfA24BitTable) {
  // A full 24-bit reference compares up to 255 colours for each of 16777216 keys, over four
  // billion steps per palette, so only two palettes are checked this way and the next test samples
  // the others.
  for (const NamedPalette& p :
       {NamedPalette{"random", samples::RandomPalette(1)}, NamedPalette{"coarse lattice", samples::CoarseLattice()}}) {
    SCOPED_TRACE(p.name);
    ColorTable table;
    BuildColorTable(PaletteOf(p.colors), false, table);
    const std::vector<std::uint8_t> expected = reference::ReferenceTable(p.colors, false);
    ASSERT_EQ(table.size(), expected.size());
    EXPECT_EQ(FirstDifference(table, expected), table.size());
  }
}

TEST(BuildColorTable, MatchesTheSearchOnSampledKeysOfEveryPaletteShape) {
  for (const NamedPalette& p : SamplePalettes()) {
    SCOPED_TRACE(p.name);
    ColorTable table;
    BuildColorTable(PaletteOf(p.colors), false, table);
    ASSERT_EQ(table.size(), 16777216u);
    ExpectSampledKeysMatch(table, p.colors);
  }
}

TEST(BuildColorTable, MatchesTheSearchForEveryKeyOfA16BitTable) {
  for (const NamedPalette& p : SamplePalettes()) {
    SCOPED_TRACE(p.name);
    ColorTable table;
    BuildColorTable(PaletteOf(p.colors), true, table);
    const std::vector<std::uint8_t> expected = reference::ReferenceTable(p.colors, true);
    ASSERT_EQ(table.size(), 65536u);
    EXPECT_EQ(FirstDifference(table, expected), table.size());
  }
}

// Every version of the inner loop this processor runs, and the table shared
// out between threads, however many the system grants, against the portable
// loop on one thread.
TEST(BuildColorTable, GivesTheSameBytesOnEveryPathAndAnyNumberOfThreads) {
  // `threads` is what the build is asked to use, `granted` how many the system lets it start.
  struct Case {
    const char* name;
    TableBuildPath path;
    unsigned threads;
    unsigned granted;
  } cases[] = {{"portable, 5 threads", TableBuildPath::kPortable, 5, 5},
               {"portable, 5 threads asked, 2 granted", TableBuildPath::kPortable, 5, 2},
               {"portable, 4 threads asked, none granted", TableBuildPath::kPortable, 4, 0},
               {"AVX2", TableBuildPath::kAvx2, 1, 1},
               {"AVX-512, 3 threads", TableBuildPath::kAvx512, 3, 3}};
  for (const NamedPalette& p : SamplePalettes()) {
    for (const bool sixteenBit : {false, true}) {
      ColorTable portable;
      // The yardstick for the cases below: one thread, portable loop.
      BuildColorTable(PaletteOf(p.colors), sixteenBit, portable, 1, TableBuildPath::kPortable);
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(p.name) + ", " + c.name + (sixteenBit ? ", 16-bit" : ", 24-bit"));
        // Running a path the processor lacks would stop the program on an illegal instruction. A
        // skipped case checks nothing, so the result covers only the paths of the machine at hand.
        if (!TableBuildPathSupported(c.path)) continue;
        ColorTable table;
        // Made anew for each build, so that `started` counts the threads of this build alone.
        testing::LimitedThreads system(c.granted);
        BuildColorTable(PaletteOf(p.colors), sixteenBit, table, c.threads, c.path, system);
        // The calling thread does a share itself, so 5 asked with 5 granted starts 4, 5 with 2
        // granted starts 2, and 4 with none granted starts 0 and must still fill the table.
        EXPECT_EQ(system.started, std::min(c.granted, c.threads - 1));
        ASSERT_EQ(table.size(), portable.size());
        EXPECT_TRUE(std::equal(table.begin(), table.end(), portable.begin()));
      }
    }
  }
  // The loop would silently skip an unsupported path, so it is checked here that the portable one
  // is supported and that the one reported as fastest can run.
  EXPECT_TRUE(TableBuildPathSupported(TableBuildPath::kPortable));
  EXPECT_TRUE(TableBuildPathSupported(FastestTableBuildPath()));
}

// A table file read a piece at a time while the threads check it: every key
// that differs is found, wherever it lies, and a file that ends early leaves it
// unchecked, however many threads the system grants.
TEST(ReadAndCheckColorTable, FindsAnyWrongKeyInTheFileAsItsPiecesArrive) {
  const std::vector<std::uint32_t> colors = samples::GameLikePalette();
  struct Case {
    const char* name;
    bool sixteenBit;
    std::size_t wrongKey;       // a key whose byte is changed; SIZE_MAX for none
    bool zeros;                 // the whole file zero-filled
    std::size_t readableBytes;  // the file's bytes that reads still return
    TableCheck expected;
  };
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  const Case cases[] = {
      {"24-bit, the palette's own", false, kNone, false, kTable24Size, TableCheck::kMatches},
      {"24-bit, first key wrong", false, 0, false, kTable24Size, TableCheck::kDiffers},
      {"24-bit, last key wrong", false, kTable24Size - 1, false, kTable24Size, TableCheck::kDiffers},
      {"24-bit, a key of the sixth mebibyte wrong", false, (5u << 20) + 12345, false, kTable24Size,
       TableCheck::kDiffers},
      {"24-bit, zero-filled", false, kNone, true, kTable24Size, TableCheck::kDiffers},
      {"24-bit, reads stop in the ninth mebibyte", false, kNone, false, (8u << 20) + 100, TableCheck::kUnchecked},
      {"16-bit, the palette's own", true, kNone, false, kTable16Size, TableCheck::kMatches},
      {"16-bit, a key of the upper half wrong", true, 40000, false, kTable16Size, TableCheck::kDiffers},
      {"16-bit, a key of the lower half wrong", true, 1000, false, kTable16Size, TableCheck::kDiffers},
  };
  for (const bool sixteenBit : {false, true}) {
    const ColorTable own = samples::BuiltTable(colors, sixteenBit);
    for (const Case& c : cases) {
      if (c.sixteenBit != sixteenBit) continue;
      std::vector<std::uint8_t> file(own.begin(), own.end());
      if (c.zeros) std::fill(file.begin(), file.end(), std::uint8_t{0});
      if (c.wrongKey != kNone) file[c.wrongKey] ^= 1;
      for (const unsigned granted : {0u, 1u, 7u}) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(granted) + " threads granted");
        testing::LimitedThreads system(granted);
        std::size_t reads = 0;
        const TablePieceReader read = [&](std::size_t offset, std::span<std::uint8_t> piece) {
          ++reads;
          if (offset + piece.size() > c.readableBytes) return false;
          std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), piece.size(), piece.begin());
          return true;
        };
        ColorTable table;
        EXPECT_EQ(
            ReadAndCheckColorTable(PaletteOf(colors), sixteenBit, table, read, 8, FastestTableBuildPath(), system),
            c.expected);
        if (c.expected == TableCheck::kMatches) {
          EXPECT_TRUE(table == own);
          EXPECT_EQ(reads, sixteenBit ? 1u : 16u) << "a mebibyte at a time";
        }
      }
    }
  }
}

TEST(BuildColorTable, RepeatsTheLowerHalfOfA16BitTableInTheUpperHalf) {
  ColorTable table;
  BuildColorTable(PaletteOf(samples::RandomPalette(3)), true, table);
  ASSERT_EQ(table.size(), 65536u);
  // The three fields take 15 bits, so the top bit of a 16-bit key does not change its colour: key
  // and key + 32768 must hold the same index.
  EXPECT_TRUE(std::equal(table.begin(), table.begin() + 32768, table.begin() + 32768));
  // Fields above 17 stand for channels beyond 255, up to 465.
  const std::uint32_t key = 31u << 10 | 20u << 5 | 18u;
  // The fields 31, 20 and 18 times 15 give 465, 300 and 270.
  EXPECT_EQ(table[key], IntegerNearest(samples::RandomPalette(3), 465, 300, 270));
}

TEST(BuildColorTable, GivesEqualColoursTheLowestIndex) {
  // Every colour is 0,0,0: every byte is 0.
  ColorTable table;
  BuildColorTable(PaletteOf(samples::AllEqual()), false, table);
  EXPECT_EQ(std::count(table.begin(), table.end(), 0), 16777216);

  // 0,0,10 and 0,0,30 at indices 5 and 2 tie for blue 20; the lower index wins
  // although its colour comes later in the list.
  std::vector<std::uint32_t> colors(6, samples::Rgb(255, 255, 255));
  colors[5] = samples::Rgb(0, 0, 10);
  colors[2] = samples::Rgb(0, 0, 30);
  BuildColorTable(PaletteOf(colors), false, table);
  // Blue 20 is 10 away from both colours, so index 2 wins the tie. Blue 19 is 9 from index 5 and
  // 11 from index 2; blue 21 is the other way round.
  EXPECT_EQ(table[20], 2);
  EXPECT_EQ(table[19], 5);
  EXPECT_EQ(table[21], 2);
}

// Index 255 is the transparent one: an opaque colour takes the nearest of the
// others even where colour 255 is the colour itself, in every version of the
// build and in both sizes.
TEST(BuildColorTable, NeverStoresTheTransparentIndex) {
  const auto colors = samples::LoneLastColor();  // colour 255, white, is far from all the others
  for (const bool sixteenBit : {false, true}) {
    for (const TableBuildPath path : {TableBuildPath::kPortable, TableBuildPath::kAvx2, TableBuildPath::kAvx512}) {
      if (!TableBuildPathSupported(path)) continue;
      SCOPED_TRACE(std::string(sixteenBit ? "16-bit" : "24-bit") + ", path " + std::to_string(static_cast<int>(path)));
      ColorTable table;
      BuildColorTable(PaletteOf(colors), sixteenBit, table, 2, path);
      EXPECT_EQ(std::count(table.begin(), table.end(), kTransparentIndex), 0);
      // In both sizes this key stands for exactly white: 255 / 15 is 17 without remainder, and 17
      // * 15 is 255 again.
      const std::uint32_t white = sixteenBit ? Key16(255, 255, 255) : Key24(255, 255, 255);
      EXPECT_EQ(table[white], IntegerNearest(colors, 255, 255, 255));
      // Stated apart from the line above, so the rule is still tested should the reference search
      // ever begin to admit index 255.
      EXPECT_NE(table[white], kTransparentIndex);
    }
  }
}

TEST(BuildColorTable, HandlesShortAndEmptyPalettes) {
  ColorTable table;
  const std::vector<std::uint32_t> two = {samples::Rgb(200, 10, 10), samples::Rgb(10, 10, 200)};
  BuildColorTable(PaletteOf(two), false, table);
  ExpectSampledKeysMatch(table, two);

  // The table still holds the 16777216 entries of the build before, so this also checks that a
  // build sets the size anew. Without colours each entry is 0.
  BuildColorTable(Palette{}, true, table);
  EXPECT_EQ(table.size(), 65536u);
  EXPECT_EQ(std::count(table.begin(), table.end(), 0), 65536);
}

// The tests compare against the integer search; it must choose exactly as the
// square-root search does, for 8-bit channels and for the 16-bit table's.
TEST(ReferenceSearch, IntegerDistancesChooseAsSquareRootsDo) {
  for (const NamedPalette& p : SamplePalettes()) {
    SCOPED_TRACE(p.name);
    for (std::uint32_t i = 0; i < 20000; ++i) {
      const std::uint32_t key = i * 2654435761u;
      // Even i tests a 24-bit key, odd i a 16-bit one. Channels reach 465, so a squared distance
      // is at most 3 * 465 * 465 = 648675 and its root about 805, below the starting values of
      // both searches; neither start can affect the choice.
      const auto c = ColorOfKey((i & 1) != 0, (i & 1) != 0 ? key & 0xFFFFu : key & 0xFFFFFFu);
      ASSERT_EQ(IntegerNearest(p.colors, c.red, c.green, c.blue),
                reference::LiteralNearest(p.colors, c.red, c.green, c.blue))
          << c.red << "," << c.green << "," << c.blue;
    }
  }
}

}  // namespace
}  // namespace morvex

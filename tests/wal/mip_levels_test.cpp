#include "wal/mip_levels.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "color/color_lookup.h"
#include "color/color_search_grid.h"
#include "color/color_table_build.h"
#include "image/pixel_image.h"
#include "color/sample_palettes.h"
#include "wal/wal_writer.h"

namespace morvex {
namespace {

// 37 x 21 unless asked otherwise, so that every level drops columns and rows.
// Channels are mostly the extremes, where a sum carried into the next channel
// or a mean off by one shows; the top left 8 x 8 pixels are all 255, the
// largest sums there are.
PixelImage OddPicture(std::int32_t width = 37, std::int32_t height = 21) {
  PixelImage image{width, height, {}};
  std::mt19937 random(4);
  const std::uint32_t extremes[] = {0, 1, 254, 255};
  for (std::int32_t y = 0; y < image.height; ++y) {
    for (std::int32_t x = 0; x < image.width; ++x) {
      std::uint32_t p = 0;
      for (int channel = 0; channel < 4; ++channel) {
        const std::uint32_t v = random() % 3 == 0 ? static_cast<std::uint32_t>(random() % 256) : extremes[random() % 4];
        p = p << 8 | v;
      }
      // Stored row 0 is the bottom row: the top rows come last.
      image.pixels.push_back(y >= image.height - 8 && x < 8 ? 0xFFFFFFFFu : p);
    }
  }
  return image;
}

// The level worked out pixel by pixel from the picture as one sees it, every
// pixel of each cell averaged, each colour through NearestColor.
std::vector<std::uint8_t> ExpectedLevel(const PixelImage& image, unsigned level, const Palette& palette,
                                        std::uint32_t threshold, Downscale scale = {}) {
  const int across = static_cast<int>(scale.across) << level;
  const int down = static_cast<int>(scale.down) << level;
  const auto atFromTop = [&](int x, int y) {
    return image.pixels[static_cast<std::size_t>((image.height - 1 - y) * image.width + x)];
  };
  std::vector<std::uint8_t> bytes;
  for (int y = 0; y < image.height / static_cast<int>(scale.down) >> level; ++y) {
    for (int x = 0; x < image.width / static_cast<int>(scale.across) >> level; ++x) {
      std::uint32_t sum[4] = {};  // alpha, red, green, blue
      for (int i = 0; i < down; ++i) {
        for (int j = 0; j < across; ++j) {
          const std::uint32_t p = atFromTop(x * across + j, y * down + i);
          for (int k = 0; k < 4; ++k) sum[k] += p >> (24 - 8 * k) & 255;
        }
      }
      for (std::uint32_t& s : sum) s /= static_cast<std::uint32_t>(across * down);
      bytes.push_back(sum[0] < threshold ? kTransparentIndex : NearestColor(palette, sum[1], sum[2], sum[3]));
    }
  }
  return bytes;
}

TEST(ConvertMipLevels, GiveWhatNearestColorGivesForEveryKindOfLookup) {
  const auto colors = samples::RandomPalette(8);
  Palette plain;
  plain.colors = colors;
  Palette grid = plain;
  BuildColorSearchGrid(grid.colors, grid.search);
  Palette table24 = grid;
  BuildColorTable(table24, false, table24.table);
  Palette table16 = grid;
  BuildColorTable(table16, true, table16.table);
  const struct {
    const char* name;
    const Palette& palette;
  } lookups[] = {{"24-bit table", table24}, {"16-bit table", table16}, {"search grid", grid}, {"plain search", plain}};

  // Rows of every level shorter than a vector step and longer, with and
  // without a remainder; 16 x 16, the smallest side a texture has.
  const PixelImage images[] = {OddPicture(), OddPicture(67, 35), OddPicture(16, 16)};
  for (const PixelImage& image : images) {
    for (const auto& lookup : lookups) {
      for (const std::uint32_t threshold : {0u, 128u, 256u}) {
        std::array<std::vector<std::uint8_t>, kMipLevelCount> expected, bytes;
        std::array<std::uint8_t*, kMipLevelCount> levels{};
        for (unsigned level = 0; level < kMipLevelCount; ++level) {
          expected[level] = ExpectedLevel(image, level, lookup.palette, threshold);
          bytes[level].assign(expected[level].size(), 77);
          levels[level] = bytes[level].data();
        }
        ConvertMipLevels(image, lookup.palette, threshold, levels);
        for (unsigned level = 0; level < kMipLevelCount; ++level) {
          SCOPED_TRACE(std::to_string(image.width) + " x " + std::to_string(image.height) + ", " + lookup.name +
                       ", threshold " + std::to_string(threshold) + ", level " + std::to_string(level));
          EXPECT_EQ(bytes[level], expected[level]);
        }
      }
    }
  }
}

TEST(ConvertMipLevels, AverageTheWholeCellOfAReducedTexture) {
  // Cells of up to 64 x 64 pixels of the picture at level 0, 512 x 512 at level
  // 3: far more than 16-bit sums hold. The picture's last columns and rows fill
  // no cell of some scales.
  Palette palette;
  palette.colors = samples::RandomPalette(3);
  BuildColorSearchGrid(palette.colors, palette.search);
  const PixelImage image = OddPicture(1030, 520);
  const Downscale scales[] = {{2, 2}, {4, 1}, {1, 8}, {8, 4}, {64, 32}};
  for (const Downscale scale : scales) {
    for (const std::uint32_t threshold : {0u, 128u}) {
      std::array<std::vector<std::uint8_t>, kMipLevelCount> expected, bytes;
      std::array<std::uint8_t*, kMipLevelCount> levels{};
      for (unsigned level = 0; level < kMipLevelCount; ++level) {
        expected[level] = ExpectedLevel(image, level, palette, threshold, scale);
        bytes[level].assign(expected[level].size(), 77);
        levels[level] = bytes[level].data();
      }
      ConvertMipLevels(image, palette, threshold, levels, scale);
      for (unsigned level = 0; level < kMipLevelCount; ++level) {
        SCOPED_TRACE(std::to_string(scale.across) + " x " + std::to_string(scale.down) + ", threshold " +
                     std::to_string(threshold) + ", level " + std::to_string(level));
        EXPECT_EQ(bytes[level], expected[level]);
      }
    }
  }
}

TEST(ConvertMipLevels, MapEveryPixelOfAFlatPictureAlike) {
  // Runs of one colour take the search's last answer again.
  Palette palette;
  palette.colors = samples::GameLikePalette();
  BuildColorSearchGrid(palette.colors, palette.search);
  PixelImage image{150, 16, PixelWords(150 * 16, 0xFF405060)};
  image.pixels[5] = 0xFF000000;
  std::vector<std::uint8_t> bytes(150 * 16), level1(75 * 8), level2(37 * 4), level3(18 * 2);
  ConvertMipLevels(image, palette, 0, {bytes.data(), level1.data(), level2.data(), level3.data()});
  const std::uint8_t flat = NearestColor(palette, 0x40, 0x50, 0x60);
  ASSERT_NE(flat, NearestColor(palette, 0, 0, 0));
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Pixel 5 of stored row 0 is in the bottom row, the last one written.
    const std::uint8_t expected = i == 15 * 150 + 5 ? NearestColor(palette, 0, 0, 0) : flat;
    ASSERT_EQ(bytes[i], expected) << "byte " << i;
  }
}

}  // namespace
}  // namespace morvex

#include "wal/mip_levels.h"

#include <cstddef>
#include <vector>

#include "color/color_lookup.h"
#include "color/palette.h"
#include "image/pixel_image.h"

namespace morvex {
namespace {

// Two channels of a pixel word at a time: red and blue, or alpha and green,
// each in a 16-bit field, where sums of up to 257 pixels cannot overflow.
constexpr std::uint32_t kEvenChannels = 0x00FF00FF;

// The channel sums of a cell of the picture, two channels to a word.
struct CellSum {
  std::uint32_t redBlue = 0;
  std::uint32_t alphaGreen = 0;

  CellSum& operator+=(const CellSum& other) {
    redBlue += other.redBlue;
    alphaGreen += other.alphaGreen;
    return *this;
  }
};

CellSum SumOfPixel(std::uint32_t pixel) { return {pixel & kEvenChannels, pixel >> 8 & kEvenChannels}; }

// The packed 0xAARRGGBB word of the truncated means of a cell of 4^level
// pixels: a power of two, so both fields of a word divide in one shift. The
// mask drops what the upper field shifts into the lower one.
std::uint32_t Average(const CellSum& sum, unsigned level) {
  const unsigned shift = 2 * level;
  return (sum.alphaGreen >> shift & kEvenChannels) << 8 | (sum.redBlue >> shift & kEvenChannels);
}

// The colour lookups, one kind per ColorMatch, chosen once per level.
struct Table24Lookup {
  const std::uint8_t* table;
  std::uint8_t operator()(std::uint32_t c) const { return table[c & 0xFFFFFF]; }
};

struct Table16Lookup {
  const std::uint8_t* table;
  std::uint8_t operator()(std::uint32_t c) const { return table[Key16(c >> 16 & 255, c >> 8 & 255, c & 255)]; }
};

// Neighbouring pixels often share their colour: the last answer is kept.
class GridLookup {
 public:
  explicit GridLookup(const ColorSearchGrid& grid) : grid_(grid) {}
  std::uint8_t operator()(std::uint32_t c) {
    const std::uint32_t rgb = c & 0xFFFFFF;
    if (rgb != last_) {
      last_ = rgb;
      index_ = SearchColorGrid(grid_, rgb >> 16, rgb >> 8 & 255, rgb & 255);
    }
    return index_;
  }

 private:
  const ColorSearchGrid& grid_;
  std::uint32_t last_ = UINT32_MAX;  // no colour
  std::uint8_t index_ = 0;
};

struct PaletteLookup {
  const Palette& palette;
  std::uint8_t operator()(std::uint32_t c) const { return NearestColor(palette, c >> 16 & 255, c >> 8 & 255, c & 255); }
};

// The levels' rows are averaged whole before their colours are looked up: the
// lookups, table reads scattered over 16 MiB, then follow each other closely
// enough for the processor to overlap their cache misses.
template <bool kTransparency, typename Lookup>
void LookUpRow(const std::vector<std::uint32_t>& colors, std::uint32_t threshold, Lookup& lookup, std::uint8_t* out) {
  for (std::size_t k = 0; k < colors.size(); ++k) {
    if constexpr (kTransparency) {
      out[k] = colors[k] >> 24 < threshold ? kTransparentIndex : lookup(colors[k]);
    } else {
      out[k] = lookup(colors[k]);
    }
  }
}

// A level's cell is the four cells of the level above it, so each level's sums
// are made from the one above, two of its rows at a time: the picture is read
// once for levels 1 to 3, whatever their cells' sizes, and the sums are exact.
template <bool kTransparency, typename Lookup>
void ConvertLevels(const PixelImage& image, std::uint32_t threshold, Lookup lookup,
                   const std::array<std::uint8_t*, kMipLevelCount>& levels) {
  const auto width = static_cast<std::size_t>(image.width);
  const auto height = static_cast<std::size_t>(image.height);
  std::array<std::uint8_t*, kMipLevelCount> out = levels;
  std::vector<std::uint32_t> colors;

  // Level 0, a row at a time; level rows run from the top of the picture, which
  // the image stores last.
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint32_t* row = image.pixels.data() + (height - 1 - y) * width;
    colors.assign(row, row + width);
    LookUpRow<kTransparency>(colors, threshold, lookup, out[0]);
    out[0] += width;
  }

  // sums[L]: the two rows of level L's sums being paired into a row of level L + 1.
  std::array<std::vector<CellSum>[2], kMipLevelCount> sums;
  const auto emit = [&](unsigned level, const std::vector<CellSum>& row) {
    colors.resize(row.size());
    for (std::size_t x = 0; x < row.size(); ++x) colors[x] = Average(row[x], level);
    LookUpRow<kTransparency>(colors, threshold, lookup, out[level]);
    out[level] += row.size();
  };
  // Row `y` of level `level` is complete: it is converted, and with its pair
  // above it makes the next level's row.
  const auto rowDone = [&](unsigned level, std::size_t y, auto& self) -> void {
    const std::vector<CellSum>& row = sums[level][y % 2];
    emit(level, row);
    if (level + 1 == kMipLevelCount || y % 2 == 0 || y / 2 >= height >> (level + 1)) return;
    const std::vector<CellSum>& upper = sums[level][0];
    std::vector<CellSum>& next = sums[level + 1][y / 2 % 2];
    next.assign(width >> (level + 1), CellSum{});
    for (std::size_t x = 0; x < next.size(); ++x) {
      next[x] = upper[2 * x];
      next[x] += upper[2 * x + 1];
      next[x] += row[2 * x];
      next[x] += row[2 * x + 1];
    }
    self(level + 1, y / 2, self);
  };
  for (std::size_t y = 0; y < height / 2; ++y) {
    const std::uint32_t* top = image.pixels.data() + (height - 1 - 2 * y) * width;
    const std::uint32_t* below = top - width;
    std::vector<CellSum>& row = sums[1][y % 2];
    row.assign(width / 2, CellSum{});
    for (std::size_t x = 0; x < row.size(); ++x) {
      row[x] = SumOfPixel(top[2 * x]);
      row[x] += SumOfPixel(top[2 * x + 1]);
      row[x] += SumOfPixel(below[2 * x]);
      row[x] += SumOfPixel(below[2 * x + 1]);
    }
    rowDone(1, y, rowDone);
  }
}

}  // namespace

void ConvertMipLevels(const PixelImage& image, const Palette& palette, std::uint32_t alphaThreshold,
                      const std::array<std::uint8_t*, kMipLevelCount>& levels) {
  const auto convert = [&](auto lookup) {
    // A threshold of 0 makes no pixel transparent: the test is left out.
    if (alphaThreshold == 0) {
      ConvertLevels<false>(image, alphaThreshold, lookup, levels);
    } else {
      ConvertLevels<true>(image, alphaThreshold, lookup, levels);
    }
  };
  switch (ColorMatchOf(palette)) {
    case ColorMatch::kTable24: return convert(Table24Lookup{palette.table.data()});
    case ColorMatch::kTable16: return convert(Table16Lookup{palette.table.data()});
    case ColorMatch::kGrid: return convert(GridLookup(palette.search));
    case ColorMatch::kPalette: return convert(PaletteLookup{palette});
  }
}

}  // namespace morvex

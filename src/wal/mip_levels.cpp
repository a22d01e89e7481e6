#include "wal/mip_levels.h"

#include <algorithm>
#include <cstddef>

#include "color/color_lookup.h"
#include "color/palette.h"
#include "image/pixel_image.h"

namespace morvex {
namespace {

// Two channels of a pixel word at a time: red and blue, or alpha and green,
// each in a 16-bit field, where sums of up to 257 pixels cannot overflow.
constexpr std::uint32_t kEvenChannels = 0x00FF00FF;

// The packed 0xAARRGGBB word of the truncated channel means over the 2^level x
// 2^level pixels whose top left pixel is `cell`; the rows below it in the
// picture are the ones stored before it. The count is a power of two (64 at
// most), so both fields of a word divide in one shift.
template <unsigned kLevel>
std::uint32_t CellAverage(const std::uint32_t* cell, std::size_t width) {
  if constexpr (kLevel == 0) {
    return *cell;
  } else {
    constexpr std::size_t kSide = std::size_t{1} << kLevel;
    constexpr unsigned kShift = 2 * kLevel;
    std::uint32_t redBlue = 0, alphaGreen = 0;
    for (std::size_t i = 0; i < kSide; ++i) {
      const std::uint32_t* row = cell - i * width;
      for (std::size_t j = 0; j < kSide; ++j) {
        redBlue += row[j] & kEvenChannels;
        alphaGreen += row[j] >> 8 & kEvenChannels;
      }
    }
    // The mask drops what the upper field shifts into the lower one.
    return (alphaGreen >> kShift & kEvenChannels) << 8 | (redBlue >> kShift & kEvenChannels);
  }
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

// Level pixels are averaged a run at a time before their colours are looked up:
// the lookups, table reads scattered over 16 MiB, then follow each other
// closely enough for the processor to overlap their cache misses.
constexpr std::size_t kRun = 64;

template <bool kTransparency, typename Lookup>
void LookUpRun(const std::uint32_t* colors, std::size_t count, std::uint32_t threshold, Lookup& lookup,
               std::uint8_t* out) {
  for (std::size_t k = 0; k < count; ++k) {
    if constexpr (kTransparency) {
      out[k] = colors[k] >> 24 < threshold ? kTransparentIndex : lookup(colors[k]);
    } else {
      out[k] = lookup(colors[k]);
    }
  }
}

template <unsigned kLevel, bool kTransparency, typename Lookup>
void ConvertLevel(const PixelImage& image, std::uint32_t threshold, Lookup lookup, std::uint8_t* out) {
  constexpr std::size_t kCell = std::size_t{1} << kLevel;
  const auto width = static_cast<std::size_t>(image.width);
  const auto height = static_cast<std::size_t>(image.height);
  const std::size_t levelWidth = width / kCell;
  std::uint32_t averages[kRun];
  for (std::size_t y = 0; y < height / kCell; ++y) {
    // Level rows run from the top of the picture, which the image stores last.
    const std::uint32_t* top = image.pixels.data() + (height - 1 - y * kCell) * width;
    if constexpr (kLevel == 0) {
      LookUpRun<kTransparency>(top, levelWidth, threshold, lookup, out);
      out += levelWidth;
      continue;
    }
    for (std::size_t x = 0; x < levelWidth; x += kRun) {
      const std::size_t count = std::min(kRun, levelWidth - x);
      for (std::size_t k = 0; k < count; ++k) averages[k] = CellAverage<kLevel>(top + (x + k) * kCell, width);
      LookUpRun<kTransparency>(averages, count, threshold, lookup, out);
      out += count;
    }
  }
}

template <unsigned kLevel, typename Lookup>
void ConvertLevelWith(const PixelImage& image, std::uint32_t threshold, Lookup lookup, std::uint8_t* out) {
  // A threshold of 0 makes no pixel transparent: the test is left out.
  if (threshold == 0) {
    ConvertLevel<kLevel, false>(image, threshold, lookup, out);
  } else {
    ConvertLevel<kLevel, true>(image, threshold, lookup, out);
  }
}

template <typename Lookup>
void ConvertLevelAt(const PixelImage& image, unsigned level, std::uint32_t threshold, Lookup lookup,
                    std::uint8_t* out) {
  switch (level) {
    case 0: return ConvertLevelWith<0>(image, threshold, lookup, out);
    case 1: return ConvertLevelWith<1>(image, threshold, lookup, out);
    case 2: return ConvertLevelWith<2>(image, threshold, lookup, out);
    default: return ConvertLevelWith<3>(image, threshold, lookup, out);
  }
}

}  // namespace

void ConvertMipLevel(const PixelImage& image, unsigned level, const Palette& palette, std::uint32_t alphaThreshold,
                     std::uint8_t* out) {
  switch (ColorMatchOf(palette)) {
    case ColorMatch::kTable24:
      return ConvertLevelAt(image, level, alphaThreshold, Table24Lookup{palette.table.data()}, out);
    case ColorMatch::kTable16:
      return ConvertLevelAt(image, level, alphaThreshold, Table16Lookup{palette.table.data()}, out);
    case ColorMatch::kGrid: return ConvertLevelAt(image, level, alphaThreshold, GridLookup(palette.search), out);
    case ColorMatch::kPalette: return ConvertLevelAt(image, level, alphaThreshold, PaletteLookup{palette}, out);
  }
}

}  // namespace morvex

#include "color/color_lookup.h"

#include <algorithm>

namespace morvex {

// The palette searched colour by colour, for palettes without a search grid, for
// channels beyond 255 and for checking a table against the palette. Past the
// packed loop, unsigned squares stay exact for any channel below 2^31.
std::uint8_t SearchPalette(const Palette& palette, std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  const std::size_t count = std::min(palette.colors.size(), kOpaqueColors);
  if (red < 2048 && green < 2048 && blue < 2048) {
    // The distance above the index in one word: the least word is the nearest
    // colour and, of equals, the first, and the loop needs no branch. Exact
    // while three squares stay below 2^24.
    const auto d = [](std::uint32_t a, std::uint32_t b) {
      const std::int32_t difference = static_cast<std::int32_t>(a) - static_cast<std::int32_t>(b);
      return static_cast<std::uint32_t>(difference * difference);
    };
    std::uint32_t best = UINT32_MAX;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t c = palette.colors[i];
      const std::uint32_t distance = d(red, c >> 16 & 255) + d(green, c >> 8 & 255) + d(blue, c & 255);
      best = std::min(best, distance << 8 | static_cast<std::uint32_t>(i));
    }
    return static_cast<std::uint8_t>(count == 0 ? 0 : best & 255);
  }
  std::uint8_t best = 0;
  std::uint64_t bestDistance = UINT64_MAX;
  const auto square = [](std::uint32_t a, std::uint32_t b) {
    const std::uint64_t d = a > b ? a - b : b - a;
    return d * d;
  };
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t c = palette.colors[i];
    const std::uint64_t distance = square(red, c >> 16 & 255) + square(green, c >> 8 & 255) + square(blue, c & 255);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<std::uint8_t>(i);
    }
  }
  return best;
}

ColorMatch ColorMatchOf(const Palette& palette) {
  if (palette.tableSize() == kTable24Size) return ColorMatch::kTable24;
  if (palette.tableSize() == kTable16Size) return ColorMatch::kTable16;
  if (!palette.search.cells.empty()) return ColorMatch::kGrid;
  return ColorMatch::kPalette;
}

std::uint8_t NearestColor(const Palette& palette, std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  // Keys exist for 8-bit channels only; anything beyond is searched.
  if (red <= 255 && green <= 255 && blue <= 255) {
    switch (ColorMatchOf(palette)) {
      case ColorMatch::kTable24: return palette.table[Key24(red, green, blue)];
      case ColorMatch::kTable16: return palette.table[Key16(red, green, blue)];
      case ColorMatch::kGrid: return SearchColorGrid(palette.search, red, green, blue);
      case ColorMatch::kPalette: break;
    }
  }
  return SearchPalette(palette, red, green, blue);
}

}  // namespace morvex

#include "texture/color_lookup.h"

namespace morvex {

std::uint8_t NearestColor(const Palette& palette, std::uint32_t red, std::uint32_t green,
                          std::uint32_t blue) {
  if (palette.tableSize() == kTable24Size) return palette.table[Key24(red, green, blue)];
  if (palette.tableSize() == kTable16Size) return palette.table[Key16(red, green, blue)];
  std::uint8_t best = 0;
  std::int64_t bestDistance = INT64_MAX;
  for (std::int32_t i = 0; i < palette.count(); ++i) {
    const std::uint32_t c = palette.colors[static_cast<std::size_t>(i)];
    const std::int64_t dr = static_cast<std::int64_t>(red) - ((c >> 16) & 255);
    const std::int64_t dg = static_cast<std::int64_t>(green) - ((c >> 8) & 255);
    const std::int64_t db = static_cast<std::int64_t>(blue) - (c & 255);
    const std::int64_t distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<std::uint8_t>(i);
    }
  }
  return best;
}

}  // namespace morvex

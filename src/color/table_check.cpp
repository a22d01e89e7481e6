#include "color/table_check.h"

#include "color/color_lookup.h"
#include "color/palette.h"
#include "color/table_keys.h"

namespace morvex {
namespace {

// The colour that key k of a table was built for.
struct KeyColor {
  std::uint32_t red, green, blue;
};
KeyColor ColorOfKey(std::uint32_t tableSize, std::uint32_t key) {
  if (tableSize == kTable16Size) return {(key >> 10 & 31) * 15, (key >> 5 & 31) * 15, (key & 31) * 15};
  return {key >> 16 & 255, key >> 8 & 255, key & 255};
}

}  // namespace

bool IsTableSize(std::int64_t length) { return length == kTable24Size || length == kTable16Size; }

// Nothing in a table file tells the palette it was made for. A table made for
// another one is told by its entries for the palette's own colours and for a
// lattice of 16 x 16 x 16 colours spanning the cube: a few thousand searches,
// little next to reading the file.
bool TableMatchesPalette(const Palette& palette) {
  const std::uint32_t size = palette.tableSize();
  const auto keyOf = [size](std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return size == kTable16Size ? Key16(red, green, blue) : Key24(red, green, blue);
  };
  const auto matches = [&](std::uint32_t key) {
    const KeyColor color = ColorOfKey(size, key);
    return palette.table[key] == SearchPalette(palette, color.red, color.green, color.blue);
  };
  for (const std::uint32_t c : palette.colors) {
    if (!matches(keyOf(c >> 16 & 255, c >> 8 & 255, c & 255))) return false;
  }
  constexpr std::uint32_t kLatticeStep = 17;  // 0, 17, ..., 255
  for (std::uint32_t red = 0; red < 256; red += kLatticeStep) {
    for (std::uint32_t green = 0; green < 256; green += kLatticeStep) {
      for (std::uint32_t blue = 0; blue < 256; blue += kLatticeStep) {
        if (!matches(keyOf(red, green, blue))) return false;
      }
    }
  }
  return true;
}

}  // namespace morvex

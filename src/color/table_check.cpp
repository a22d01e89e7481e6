#include "color/table_check.h"

#include <algorithm>

#include "color/color_table_build.h"
#include "color/table_keys.h"

namespace morvex {

bool IsTableSize(std::int64_t length) { return length == kTable24Size || length == kTable16Size; }

TableCheck CheckTable(const Palette& palette, std::span<const std::uint8_t> loaded, unsigned threads,
                      ColorTable& built) {
  const bool sixteenBit = loaded.size() == kTable16Size;
  if (!BuildColorTableIfMemory(palette, sixteenBit, built, threads)) return TableCheck::kNoMemory;
  return std::equal(built.begin(), built.end(), loaded.begin(), loaded.end()) ? TableCheck::kMatches
                                                                              : TableCheck::kDiffers;
}

}  // namespace morvex

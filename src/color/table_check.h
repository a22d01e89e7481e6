#pragma once

#include <cstdint>
#include <span>

#include "color/palette.h"

namespace morvex {

// Whether a length is one of the two table sizes.
[[nodiscard]] bool IsTableSize(std::int64_t length);

enum class [[nodiscard]] TableCheck { kMatches, kDiffers, kNoMemory };

// Nothing in a table file tells the palette it was made for, and a table for a
// palette one step off in one channel differs in a handful of keys only: so
// the table the palette gives is built, with `threads`, into `built` (keys as
// the loaded table's size tells them), and compared byte for byte. kNoMemory
// when the system grants no memory for the build, `built` then empty.
TableCheck CheckTable(const Palette& palette, std::span<const std::uint8_t> loaded, unsigned threads,
                      ColorTable& built);

}  // namespace morvex

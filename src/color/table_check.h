#pragma once

#include <cstdint>

#include "color/palette.h"

namespace morvex {

class File;

// Whether a length is one of the two table sizes.
[[nodiscard]] bool IsTableSize(std::int64_t length);

enum class [[nodiscard]] TableCheck { kMatches, kDiffers, kUnchecked };

// Nothing in a table file tells the palette it was made for, and a table for a
// palette one step off in one channel differs in a handful of keys only: so a
// loaded table is held to the table the palette gives, byte for byte. Reads
// the table file `file` into `table` (16-bit keys when `sixteenBit`) while
// `threads` threads work out the palette's own and compare. kUnchecked, with
// `table` empty, when the file ends early or cannot be read, or the system
// grants no memory for the table.
TableCheck LoadCheckedTable(File& file, const Palette& palette, bool sixteenBit, ColorTable& table, unsigned threads);

}  // namespace morvex

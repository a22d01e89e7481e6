#pragma once

#include <cstdint>

#include "color/palette.h"

namespace morvex {

class File;

// Whether a length is one of the two table sizes.
[[nodiscard]] bool IsTableSize(std::int64_t length);

enum class [[nodiscard]] TableCheck { kMatches, kDiffers, kUnchecked };

// Reads the table file `file` into `table` (16-bit keys when `sixteenBit`) while
// `threads` threads build the palette's own table and compare it byte for byte:
// a file names no palette, and one a step off differs in a few keys only.
// kUnchecked, with `table` empty, when the file ends early, cannot be read, or
// the system grants no memory for the table.
TableCheck LoadCheckedTable(File& file, const Palette& palette, bool sixteenBit, ColorTable& table, unsigned threads);

}  // namespace morvex

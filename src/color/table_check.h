#pragma once

#include <cstdint>
#include <span>

namespace morvex {

class File;

// Whether a length is one of the two table sizes.
[[nodiscard]] bool IsTableSize(std::int64_t length);

enum class [[nodiscard]] TableCheck { kMatches, kDiffers, kUnchecked };

// Nothing in a table file tells the palette it was made for, and a table for a
// palette one step off in one channel differs in a handful of keys only: so a
// loaded table is held to `built`, the table the palette gives, byte for byte.
// The file is read a mebibyte at a time from its start, up to the length of
// `built`. kUnchecked when it ends before that or cannot be read.
TableCheck CompareTableFile(File& file, std::span<const std::uint8_t> built);

}  // namespace morvex

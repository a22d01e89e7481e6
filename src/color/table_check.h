#pragma once

#include <cstdint>

namespace morvex {

struct Palette;

// Whether a length is one of the two table sizes.
[[nodiscard]] bool IsTableSize(std::int64_t length);

// Whether the palette's table, as loaded from a file, agrees with the search
// for the palette: nothing in a table file tells the palette it was made for.
[[nodiscard]] bool TableMatchesPalette(const Palette& palette);

}  // namespace morvex

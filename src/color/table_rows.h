#pragma once

#include <cstddef>
#include <cstdint>

namespace morvex {

// Versions of the loop that looks a row of colours up in a 24-bit table: the
// portable one, and one that gathers sixteen lookups at once, whose cache
// misses then overlap.
enum class TableRowPath { kPortable, kAvx512 };

bool TableRowPathSupported(TableRowPath path);
// The fastest version this processor runs, found once.
TableRowPath FastestTableRowPath();

// out[k] is the table's byte for the colour of pixel word colors[k]
// (0xAARRGGBB), or kTransparentIndex where its alpha is below `threshold`.
// `table` holds kTable24Size bytes; `path` must be supported. Every version
// gives the same bytes.
void LookUpTableRow(TableRowPath path, const std::uint8_t* table, const std::uint32_t* colors, std::size_t count,
                    std::uint32_t threshold, std::uint8_t* out);

}  // namespace morvex

/*
 * Checks a table file against the palette by passing file reads to ReadAndCheckColorTable, with
 * lack of memory reported as kUnchecked.
 */
#include "color/table_check.h"

#include <new>

#include "color/color_table_build.h"
#include "color/table_keys.h"
#include "platform/file_system.h"

namespace morvex {

bool IsTableSize(std::int64_t length) { return length == kTable24Size || length == kTable16Size; }

TableCheck LoadCheckedTable(File& file, const Palette& palette, bool sixteenBit, ColorTable& table, unsigned threads) {
  TableCheck check = TableCheck::kUnchecked;
  try {
    check = ReadAndCheckColorTable(
        palette, sixteenBit, table,
        [&](std::size_t offset, std::span<std::uint8_t> piece) {
          return file.ReadAt(static_cast<std::int64_t>(offset), piece) == piece.size();
        },
        threads);
  } catch (const std::bad_alloc&) {
    check = TableCheck::kUnchecked;
  }
  // After kDiffers the table keeps its full size, though reading may have stopped early, so its
  // bytes may be incomplete.
  if (check == TableCheck::kUnchecked) table = ColorTable();
  return check;
}

}  // namespace morvex

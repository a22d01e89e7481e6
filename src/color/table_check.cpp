/*
 * Compares a table file with a built table piece by piece, stopping at the first difference or
 * short read.
 */
#include "color/table_check.h"

#include <algorithm>
#include <vector>

#include "color/table_keys.h"
#include "platform/file_system.h"

namespace morvex {

bool IsTableSize(std::int64_t length) { return length == kTable24Size || length == kTable16Size; }

TableCheck CompareTableFile(File& file, std::span<const std::uint8_t> built) {
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  // Never longer than the table: 65,536 bytes take one piece, 16,777,216 take sixteen, and an
  // empty table matches without a read.
  std::vector<std::uint8_t> piece(std::min(kPiece, built.size()));
  for (std::size_t at = 0; at < built.size(); at += piece.size()) {
    const std::span<std::uint8_t> part(piece.data(), std::min(piece.size(), built.size() - at));
    if (file.ReadAt(static_cast<std::int64_t>(at), part) != part.size()) return TableCheck::kUnchecked;
    if (!std::equal(part.begin(), part.end(), built.begin() + static_cast<std::ptrdiff_t>(at))) {
      return TableCheck::kDiffers;
    }
  }
  return TableCheck::kMatches;
}

}  // namespace morvex

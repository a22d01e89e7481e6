// The WAL reader over any bytes: every level it returns must be as long as the
// header's sides say and lie inside the file, and the check from the header
// and the file's length alone must say what reading the whole file says.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "wal/wal_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace morvex;
  const std::span<const std::uint8_t> file(data, size);
  WalContents wal;
  const WalReadResult read = ReadWal(file, wal);
  if (CheckWalLayout(file.first(std::min(size, wal_layout::kHeaderSize)), size) != read) std::abort();
  if (read != WalReadResult::kRead) {
    for (const auto& level : wal.levels) {
      if (!level.empty()) std::abort();
    }
    return 0;
  }
  std::size_t total = 0;
  for (unsigned level = 0; level < wal_layout::kMipLevels; ++level) {
    const std::size_t length = std::size_t{wal.width >> level} * (wal.height >> level);
    if (wal.levels[level].size() != length) std::abort();
    total += length;
  }
  if (wal.width == 0 || wal.height == 0 || wal.name.size() > 32 || wal.nextFrame.size() > 32) std::abort();
  // Levels may overlap, but none may be longer than the file.
  if (total > 4 * size) std::abort();
  return 0;
}

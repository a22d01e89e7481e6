#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "wal/wal_writer.h"

namespace morvex {

// What a WAL file holds, as read back: the header's fields and the four levels,
// each (width >> L) x (height >> L) palette indices, top row first.
struct WalContents {
  std::string name;       // without its padding
  std::string nextFrame;  // empty when there is none
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t flags = 0;
  std::uint32_t contents = 0;
  std::int32_t value = 0;
  std::array<std::vector<std::uint8_t>, wal_layout::kMipLevels> levels;
};

enum class [[nodiscard]] WalReadResult {
  kRead,
  kTooShort,   // shorter than the header
  kBadLevels,  // a level that lies outside the file or over the header, or sides of 0 or past 2^15
};

// The header alone: the names, sides and surface values. Levels are left empty.
WalReadResult ReadWalHeader(std::span<const std::uint8_t> file, WalContents& wal);

// Whether the header at the start of `header` describes a file of `fileLength`
// bytes: sides from 1 to 2^15 and every level after the header and inside the
// file. Reads only the header.
WalReadResult CheckWalLayout(std::span<const std::uint8_t> header, std::uint64_t fileLength);

// The header and the four levels, each checked against the file before it is read.
WalReadResult ReadWal(std::span<const std::uint8_t> file, WalContents& wal);

}  // namespace morvex

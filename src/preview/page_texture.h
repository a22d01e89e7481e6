#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "wal/wal_reader.h"

namespace morvex {

class FileSystem;

// A level with more pixels than this on a side is named on the page, not drawn:
// a damaged header may claim any size up to what the reader takes.
constexpr std::uint32_t kLargestDrawnSide = 4096;

// Where a level lies in its texture's picture on the page.
struct SpriteLevel {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool drawn = false;  // false for a level of no pixels or one past kLargestDrawnSide
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};

// A texture as the page shows it: its header, and its drawn levels in one
// picture of palette indices, so that the four share one palette. The first
// drawn level lies at the top left, the others side by side below it; index 0
// fills the rest.
struct PageTexture {
  WalContents header;  // its levels left empty
  std::array<SpriteLevel, wal_layout::kMipLevels> levels;
  std::uint32_t spriteWidth = 0;
  std::uint32_t spriteHeight = 0;
  std::vector<std::uint8_t> sprite;  // spriteWidth x spriteHeight indices, top row first
};

// The WAL at `path`, reading its header and only the levels that are drawn
// (none without `readLevels`, which leaves the sprite empty), each checked
// against the file's length first, so that what it costs is bounded by
// kLargestDrawnSide whatever the file claims. False when there is no file, or
// it is no WAL: shorter than a header, sides of 0 or past the reader's limit,
// or a level outside the file.
bool ReadPageTexture(FileSystem& files, std::string_view path, PageTexture& texture, bool readLevels = true);

}  // namespace morvex

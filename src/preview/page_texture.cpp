/*
 * Turns a WAL file into the header and single palette-index picture that the page shows. The
 * header is read and checked first, together with each level's place in the file. The level sizes
 * then decide which levels are drawn and where each one lies, and pixels are read only after that.
 * A caller that passes `readLevels` as false gets the same placement and picture size without the
 * pixels.
 */
#include "preview/page_texture.h"

#include <algorithm>
#include <memory>

#include "bytes/little_endian.h"
#include "platform/file_system.h"

namespace morvex {
namespace {

// The reader's own limit on a side: past it the header is damaged.
constexpr std::uint32_t kLargestSide = 1U << 15;

// Lays out the drawn levels; false when none is drawn.
bool LayOut(PageTexture& texture) {
  const WalContents& header = texture.header;
  bool first = true;
  std::uint32_t rowWidth = 0;
  std::uint32_t rowHeight = 0;
  for (unsigned level = 0; level < wal_layout::kMipLevels; ++level) {
    SpriteLevel& place = texture.levels[level];
    place.width = header.width >> level;
    place.height = header.height >> level;
    place.drawn =
        place.width != 0 && place.height != 0 && place.width <= kLargestDrawnSide && place.height <= kLargestDrawnSide;
    if (!place.drawn) continue;
    if (first) {
      first = false;
      texture.spriteWidth = place.width;
      texture.spriteHeight = place.height;
      continue;
    }
    // Each level is at most half the one above, so the row below the first
    // drawn one holds the others.
    place.x = rowWidth;
    place.y = texture.spriteHeight;
    rowWidth += place.width;
    rowHeight = std::max(rowHeight, place.height);
  }
  // A 64 x 32 texture puts its first level at 0,0 and the others at y 32, with x 0, 32 and 48; the
  // picture is 64 x 48.
  texture.spriteWidth = std::max(texture.spriteWidth, rowWidth);
  texture.spriteHeight += rowHeight;
  return !first;
}

}  // namespace

bool ReadPageTexture(FileSystem& files, std::string_view path, PageTexture& texture, bool readLevels) {
  // Clears what an earlier call left; after a false return the texture may still be partly filled.
  texture = PageTexture();
  const auto entry = files.Find(path);
  if (!entry || !IsPresentFile(*entry)) return false;
  std::unique_ptr<File> file;
  if (files.OpenRead(path, file) != OpenStatus::kOpened) return false;
  const std::int64_t length = file->Length();
  std::array<std::uint8_t, wal_layout::kHeaderSize> headerBytes{};
  if (length < static_cast<std::int64_t>(headerBytes.size()) || file->ReadAt(0, headerBytes) != headerBytes.size()) {
    return false;
  }
  WalContents& header = texture.header;
  if (ReadWalHeader(headerBytes, header) != WalReadResult::kRead) return false;
  if (header.width == 0 || header.height == 0 || header.width > kLargestSide || header.height > kLargestSide) {
    return false;
  }
  // Every level must lie in the file, drawn or not, as for any reader.
  std::array<std::uint32_t, wal_layout::kMipLevels> offsets{};
  ByteReader reader(std::span<const std::uint8_t>(headerBytes).subspan(wal_layout::kMipOffsetsOffset));
  for (unsigned level = 0; level < wal_layout::kMipLevels; ++level) {
    if (!reader.ReadU32(offsets[level])) return false;
    // Widened to 64 bits before multiplying. A side shifted down to 0 gives size 0, yet its offset
    // is still checked.
    const std::uint64_t size = std::uint64_t{header.width >> level} * (header.height >> level);
    // The offset is compared first so that the subtraction can't wrap: with length 1000 and offset
    // 900, a size of 200 exceeds the 100 left.
    if (offsets[level] > static_cast<std::uint64_t>(length) ||
        size > static_cast<std::uint64_t>(length) - offsets[level]) {
      return false;
    }
  }
  // A 32768 x 1 texture fails here: its first level is too wide to draw and the others have height
  // 0.
  if (!LayOut(texture)) return false;
  if (!readLevels) return true;

  texture.sprite.assign(std::size_t{texture.spriteWidth} * texture.spriteHeight, 0);
  std::vector<std::uint8_t> bytes;
  for (unsigned level = 0; level < wal_layout::kMipLevels; ++level) {
    const SpriteLevel& place = texture.levels[level];
    if (!place.drawn) continue;
    bytes.resize(std::size_t{place.width} * place.height);
    if (file->ReadAt(offsets[level], bytes) != bytes.size()) return false;
    for (std::uint32_t row = 0; row < place.height; ++row) {
      // The file's rows are packed, while the picture's rows are `spriteWidth` apart.
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(std::size_t{row} * place.width), place.width,
                  texture.sprite.begin() +
                      static_cast<std::ptrdiff_t>(std::size_t{place.y + row} * texture.spriteWidth + place.x));
    }
  }
  file->Close();
  return true;
}

}  // namespace morvex

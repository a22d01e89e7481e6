/*
 * Decodes WAL bytes held in memory into names, sides, surface words and levels. ReadWalHeader
 * takes the fields in file order through one ByteReader. CheckWalLayout runs it, then holds the
 * sides and level offsets against a file length given by the caller, so the pixel data need not be
 * loaded. ReadWal lets that check pass before it copies a level. WalContents keeps no offsets, so
 * both functions read them again from the header.
 */
#include "wal/wal_reader.h"

#include "bytes/little_endian.h"
#include "wal/texture_names.h"

namespace morvex {
namespace {

// Textures of the game are at most a few thousand pixels a side; a side past
// this is a damaged header, whose levels would not be worth reading.
constexpr std::uint32_t kLargestSide = 1U << 15;

// A field without a zero byte gives all its 32 characters: find returns npos and substr then takes
// everything.
std::string ReadName(ByteReader& reader) {
  std::array<std::uint8_t, kTextureNameSize> field{};
  if (!reader.ReadBytes(field)) return {};
  std::string name(field.begin(), field.end());
  return name.substr(0, name.find('\0'));
}

}  // namespace

WalReadResult ReadWalHeader(std::span<const std::uint8_t> file, WalContents& wal) {
  wal = WalContents();
  if (file.size() < wal_layout::kHeaderSize) return WalReadResult::kTooShort;
  ByteReader reader(file.first(wal_layout::kHeaderSize));
  wal.name = ReadName(reader);
  // Read only to carry the reader past the offset words to the next frame's name; the values are
  // dropped.
  std::uint32_t offsets[wal_layout::kMipLevels] = {};
  bool read = reader.ReadU32(wal.width) && reader.ReadU32(wal.height);
  for (std::uint32_t& offset : offsets) read = read && reader.ReadU32(offset);
  wal.nextFrame = ReadName(reader);
  read = read && reader.ReadU32(wal.flags) && reader.ReadU32(wal.contents) && reader.ReadI32(wal.value);
  // The header's length was checked, so every read above fits.
  return read ? WalReadResult::kRead : WalReadResult::kTooShort;
}

WalReadResult CheckWalLayout(std::span<const std::uint8_t> header, std::uint64_t fileLength) {
  WalContents wal;
  if (const WalReadResult read = ReadWalHeader(header, wal); read != WalReadResult::kRead) return read;
  if (wal.width == 0 || wal.height == 0 || wal.width > kLargestSide || wal.height > kLargestSide) {
    return WalReadResult::kBadLevels;
  }
  ByteReader offsets(header.subspan(wal_layout::kMipOffsetsOffset));
  for (unsigned level = 0; level < wal_layout::kMipLevels; ++level) {
    std::uint32_t offset = 0;
    if (!offsets.ReadU32(offset)) return WalReadResult::kTooShort;
    // A 16 x 1 texture has 16 bytes at level 0 and none from level 1 on, as 1 >> 1 is 0; an empty
    // level's offset is still checked.
    const std::uint64_t length = std::uint64_t{wal.width >> level} * (wal.height >> level);
    // The middle test must come before the last one: with offset at most fileLength, the
    // subtraction cannot wrap to a huge number.
    if (offset < wal_layout::kHeaderSize || offset > fileLength || length > fileLength - offset) {
      return WalReadResult::kBadLevels;
    }
  }
  return WalReadResult::kRead;
}

WalReadResult ReadWal(std::span<const std::uint8_t> file, WalContents& wal) {
  if (const WalReadResult layout = CheckWalLayout(file, file.size()); layout != WalReadResult::kRead) {
    wal = WalContents();
    return layout;
  }
  // The result can be dropped because CheckWalLayout has just read the same header with success.
  static_cast<void>(ReadWalHeader(file, wal));
  ByteReader offsets(file.subspan(wal_layout::kMipOffsetsOffset));
  for (unsigned level = 0; level < wal_layout::kMipLevels; ++level) {
    std::uint32_t offset = 0;
    static_cast<void>(offsets.ReadU32(offset));
    const std::size_t length = std::size_t{wal.width >> level} * (wal.height >> level);
    const auto bytes = file.subspan(offset, length);
    wal.levels[level].assign(bytes.begin(), bytes.end());
  }
  return WalReadResult::kRead;
}

}  // namespace morvex

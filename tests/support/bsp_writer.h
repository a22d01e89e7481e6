#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "bytes/little_endian.h"

namespace morvex::testing {

// Builds map files for tests. The layout is written out here on purpose, apart
// from the loader's constants, so that a wrong constant there cannot pass unseen.
struct BspEntry {
  std::int32_t offset = 0;
  std::int32_t length = 0;
};
using BspDirectory = std::array<BspEntry, 19>;

constexpr std::int32_t kBspWriterHeaderSize = 8 + 19 * 8;

// Magic, version and directory, exactly as given.
inline std::vector<std::uint8_t> BspHeader(const BspDirectory& directory, std::string_view magic = "IBSP",
                                           std::uint32_t version = 38) {
  std::vector<std::uint8_t> bytes;
  ByteWriter writer(bytes);
  writer.WriteText(magic);
  writer.WriteU32(version);
  for (const BspEntry& entry : directory) {
    writer.WriteU32(static_cast<std::uint32_t>(entry.offset));
    writer.WriteU32(static_cast<std::uint32_t>(entry.length));
  }
  return bytes;
}

// A whole map: the header, then every non-empty lump in order, each at the
// offset its directory entry gives.
inline std::vector<std::uint8_t> BspFile(const std::array<std::vector<std::uint8_t>, 19>& lumps) {
  BspDirectory directory;
  std::int32_t offset = kBspWriterHeaderSize;
  for (std::size_t i = 0; i < lumps.size(); ++i) {
    const auto length = static_cast<std::int32_t>(lumps[i].size());
    directory[i] = {length == 0 ? 0 : offset, length};
    offset += length;
  }
  std::vector<std::uint8_t> bytes = BspHeader(directory);
  for (const auto& lump : lumps) bytes.insert(bytes.end(), lump.begin(), lump.end());
  return bytes;
}

// A 76-byte texture-information record whose 32-byte name field holds `name`
// (at most 32 bytes), zero-padded. The other fields hold non-zero filler.
inline std::vector<std::uint8_t> TexInfoRecord(std::string_view name) {
  std::vector<std::uint8_t> record(76, 0xAB);
  for (std::size_t i = 0; i < 32; ++i) {
    record[40 + i] = i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0;
  }
  return record;
}

// A map whose lump 5 holds exactly `texInfo`.
inline std::vector<std::uint8_t> BspWithTexInfo(std::vector<std::uint8_t> texInfo) {
  std::array<std::vector<std::uint8_t>, 19> lumps;
  lumps[5] = std::move(texInfo);
  return BspFile(lumps);
}

}  // namespace morvex::testing

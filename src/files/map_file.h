#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace morvex {

class Console;
class FileSystem;

// Layout of a map file's header: magic, version, then the lump directory.
constexpr std::uint32_t kBspMagic = 0x50534249;  // "IBSP" read little-endian
constexpr std::int32_t kBspVersion = 38;
constexpr int kBspLumpCount = 19;
constexpr std::size_t kBspDirectoryOffset = 8;
constexpr std::size_t kBspDirectoryEntrySize = 8;  // offset and length, 32 bits each
constexpr std::size_t kBspHeaderSize = kBspDirectoryOffset + kBspLumpCount * kBspDirectoryEntrySize;

// Texture-information records of lump 5.
constexpr int kTexInfoLump = 5;
constexpr std::size_t kTexInfoRecordSize = 76;
constexpr std::size_t kTexInfoNameOffset = 40;
constexpr std::size_t kTexInfoNameLength = 31;  // of a 32-byte field

// LoadMapFile results. The numbers are the error codes the run prints.
enum class [[nodiscard]] MapResult : int {
  kLoaded = 0,
  kNoPath = -1,
  kNoHandle = -2,
  kNotFound = -3,
  kOpenFailed = -4,
  kEmpty = -5,
  kBadMagic = -11,
  kBadVersion = -12,
  kBadLump = -13,  // a directory entry that cannot describe a lump of this file
};

struct BspLump {
  std::int32_t offset = 0;
  std::int32_t length = 0;
  std::vector<std::uint8_t> data;  // `length` bytes for the lump that was read; empty otherwise
};

// A map as loaded: its header and lump directory. No lumps means no table: the
// record is empty.
struct LoadedMap {
  std::uint32_t magic = 0;
  std::int32_t version = 0;
  std::vector<BspLump> lumps;
};

// Prints the loading line, then reads the header and the whole lump directory of
// the map at `path` (empty: no map named), and the bytes of lump `lumpToRead`
// (0 to 18) alone: the other entries keep their offset and length but hold no bytes, so a
// map costs no more memory than that one lump, whatever its directory says.
// Bytes past the end of the file read as zero. Whatever `map` held is released
// first; after a failed load it holds a table of 19 entries and no lump bytes.
MapResult LoadMapFile(Console& console, FileSystem& files, LoadedMap& map, std::string_view path, int lumpToRead);
void ReleaseMapFile(LoadedMap& map);

}  // namespace morvex

#include "files/map_file.h"

#include <array>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "bytes/little_endian.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace morvex {
namespace {

// A lump must lie at a non-negative 32-bit range and be no longer than the whole
// file: a longer one cannot be real, and its buffer would be sized by the
// directory alone. One that merely runs past the end is read as far as it goes.
bool IsLoadableLump(const BspLump& lump, std::int64_t fileLength) {
  if (lump.offset < 0 || lump.length < 0) return false;
  if (lump.offset > std::numeric_limits<std::int32_t>::max() - lump.length) return false;
  return lump.length <= fileLength;
}

MapResult ReadMap(File& file, LoadedMap& map, int lumpToRead) {
  const std::int64_t length = file.Length();
  if (length < 0) return MapResult::kOpenFailed;
  if (length == 0) return MapResult::kEmpty;

  std::array<std::uint8_t, kBspHeaderSize> header{};
  file.ReadAt(0, header);
  ByteReader reader(header);
  if (!reader.ReadU32(map.magic) || map.magic != kBspMagic) return MapResult::kBadMagic;
  if (!reader.ReadI32(map.version) || map.version != kBspVersion) return MapResult::kBadVersion;

  for (BspLump& lump : map.lumps) {
    if (!reader.ReadI32(lump.offset) || !reader.ReadI32(lump.length) || !IsLoadableLump(lump, length)) {
      return MapResult::kBadLump;
    }
  }
  BspLump& lump = map.lumps[static_cast<std::size_t>(lumpToRead)];
  try {
    lump.data.assign(static_cast<std::size_t>(lump.length), 0);
  } catch (const std::bad_alloc&) {
    return MapResult::kBadLump;
  }
  if (!lump.data.empty()) file.ReadAt(lump.offset, lump.data);
  return MapResult::kLoaded;
}

}  // namespace

void ReleaseMapFile(LoadedMap& map) {
  map.magic = 0;
  map.version = 0;
  map.lumps = std::vector<BspLump>();  // a move frees the storage, unlike "= {}"
}

MapResult LoadMapFile(Console& console, FileSystem& files, LoadedMap& map, std::string_view path, int lumpToRead) {
  const bool handleFree = files.HandleAvailable();
  std::string line = "Loading \"";
  line.append(PrintableName(path)).append("\"...");
  console.WriteLine(line);

  ReleaseMapFile(map);
  map.lumps.resize(kBspLumpCount);
  if (path.empty()) return MapResult::kNoPath;
  if (!handleFree) return MapResult::kNoHandle;
  const auto entry = files.Find(path);
  if (!entry || !IsPresentFile(*entry)) return MapResult::kNotFound;

  std::unique_ptr<File> file;
  switch (files.OpenRead(path, file)) {
    case OpenStatus::kOpened: break;
    case OpenStatus::kNoHandle: return MapResult::kNoHandle;
    case OpenStatus::kFailed: return MapResult::kOpenFailed;
  }
  return ReadMap(*file, map, lumpToRead);
}

}  // namespace morvex

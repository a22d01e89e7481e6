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

int ReadMap(File& file, FileBuffer& buffer, int lumpToRead) {
  const std::int64_t length = file.Length();
  if (length < 0) return kMapOpenFailed;
  if (length == 0) return kMapEmpty;

  std::array<std::uint8_t, kBspHeaderSize> header{};
  file.ReadAt(0, header);
  ByteReader reader(header);
  if (!reader.ReadU32(buffer.magic) || buffer.magic != kBspMagic) return kMapBadMagic;
  if (!reader.ReadI32(buffer.version) || buffer.version != kBspVersion) return kMapBadVersion;

  for (BspLump& lump : buffer.lumps) {
    if (!reader.ReadI32(lump.offset) || !reader.ReadI32(lump.length) || !IsLoadableLump(lump, length)) {
      return kMapBadLump;
    }
  }
  BspLump& lump = buffer.lumps[static_cast<std::size_t>(lumpToRead)];
  try {
    lump.data.assign(static_cast<std::size_t>(lump.length), 0);
  } catch (const std::bad_alloc&) {
    return kMapBadLump;
  }
  if (!lump.data.empty()) file.ReadAt(lump.offset, lump.data);
  return kMapLoaded;
}

}  // namespace

void ReleaseMapFile(FileBuffer& buffer) {
  buffer.magic = 0;
  buffer.version = 0;
  buffer.lumps = std::vector<BspLump>();  // a move frees the storage, unlike "= {}"
}

int LoadMapFile(Console& console, FileSystem& files, FileBuffer& buffer, std::string_view path, int lumpToRead) {
  const bool handleFree = files.HandleAvailable();
  std::string line = "Loading \"";
  line.append(PrintableName(path)).append("\"...");
  console.WriteLine(line);

  ReleaseMapFile(buffer);
  buffer.lumps.resize(kBspLumpCount);
  if (path.empty()) return kMapNoPath;
  if (!handleFree) return kMapNoHandle;
  const auto entry = files.Find(path);
  if (!entry || !IsPresentFile(*entry)) return kMapNotFound;

  std::unique_ptr<File> file;
  switch (files.OpenRead(path, file)) {
    case OpenStatus::kOpened: break;
    case OpenStatus::kNoHandle: return kMapNoHandle;
    case OpenStatus::kFailed: return kMapOpenFailed;
  }
  const int result = ReadMap(*file, buffer, lumpToRead);
  file->Close();
  return result;
}

}  // namespace morvex

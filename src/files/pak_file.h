#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvex {

class File;

// A .pak archive: a 12-byte header ("PACK", the directory's offset and length),
// then the files, then the directory of 64-byte entries (a 56-byte name padded
// with zeros, the file's offset and length). Every number is little-endian.
constexpr std::size_t kPakHeaderSize = 12;
constexpr std::size_t kPakEntrySize = 64;
constexpr std::size_t kPakNameSize = 56;

struct PakEntry {
  std::string name;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

// How reading an archive's directory ended.
enum class [[nodiscard]] PakResult {
  kRead,
  kNoHeader,      // shorter than the header
  kBadMagic,      // does not begin with "PACK"
  kBadDirectory,  // the directory lies outside the file or is not whole entries
  kBadEntry,      // an entry's bytes lie outside the file
  kIoError,       // the file could not be read
};

// Reads the directory of the archive `pak`, every offset and length checked
// against the archive's size; `entries` is empty unless the result is kRead.
PakResult ReadPakDirectory(std::span<const std::uint8_t> pak, std::vector<PakEntry>& entries);

// The same from an open archive, of which only the header and the directory
// are read: a game's archive holds hundreds of megabytes.
PakResult ReadPakDirectory(File& pak, std::vector<PakEntry>& entries);

// The first entry of that name, compared without regard to letter case as the
// game does; nullptr when there is none.
const PakEntry* FindPakEntry(std::span<const PakEntry> entries, std::string_view name);

// True for a name that stays below the folder it is written into: not empty,
// no leading "/" or "\", no drive colon, no ".." component.
bool IsSafeRelativePath(std::string_view name);

}  // namespace morvex

#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvex {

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

// ReadPakDirectory results.
constexpr int kPakRead = 0;
constexpr int kPakNoHeader = -1;      // shorter than the header
constexpr int kPakBadMagic = -2;      // does not begin with "PACK"
constexpr int kPakBadDirectory = -3;  // the directory lies outside the file or is not whole entries
constexpr int kPakBadEntry = -4;      // an entry's bytes lie outside the file

// Reads the directory of the archive `pak`, every offset and length checked
// against the archive's size; `entries` is empty unless the result is kPakRead.
int ReadPakDirectory(std::span<const std::uint8_t> pak, std::vector<PakEntry>& entries);

// True for a name that stays below the folder it is written into: not empty,
// no leading "/" or "\", no drive colon, no ".." component.
bool IsSafeRelativePath(std::string_view name);

}  // namespace morvex

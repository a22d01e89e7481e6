/*
 * Decodes the directory of a .pak archive held in memory, and decides whether a name may serve as
 * a path below a folder. The two are independent: the reader keeps names as stored, so whoever
 * writes files under them must ask IsSafeRelativePath first.
 */
#include "pak_file.h"

#include <array>
#include <utility>

#include "bytes/little_endian.h"

namespace morvex {

int ReadPakDirectory(std::span<const std::uint8_t> pak, std::vector<PakEntry>& entries) {
  entries.clear();
  ByteReader reader(pak);
  std::array<std::uint8_t, 4> magic{};
  std::uint32_t directoryOffset = 0;
  std::uint32_t directoryLength = 0;
  if (!reader.ReadBytes(magic) || !reader.ReadU32(directoryOffset) || !reader.ReadU32(directoryLength)) {
    return kPakNoHeader;
  }
  if (magic != std::array<std::uint8_t, 4>{'P', 'A', 'C', 'K'}) return kPakBadMagic;
  // 64-bit sums: offset plus length cannot wrap.
  if (directoryLength % kPakEntrySize != 0 ||
      std::uint64_t{directoryOffset} + directoryLength > pak.size() || !reader.Seek(directoryOffset)) {
    return kPakBadDirectory;
  }

  // Gathered apart and moved out at the end, so a bad entry halfway leaves `entries` empty.
  std::vector<PakEntry> found;
  for (std::size_t i = 0; i < directoryLength / kPakEntrySize; ++i) {
    std::array<std::uint8_t, kPakNameSize> name{};
    PakEntry entry;
    if (!reader.ReadBytes(name) || !reader.ReadU32(entry.offset) || !reader.ReadU32(entry.length)) {
      return kPakBadDirectory;
    }
    if (std::uint64_t{entry.offset} + entry.length > pak.size()) return kPakBadEntry;
    for (const std::uint8_t byte : name) {
      // A name that fills all 56 bytes has no zero and ends with the loop.
      if (byte == 0) break;
      entry.name.push_back(static_cast<char>(byte));
    }
    found.push_back(std::move(entry));
  }
  entries = std::move(found);
  return kPakRead;
}

bool IsSafeRelativePath(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  if (name.find(':') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t end = name.find_first_of("/\\", start);
    const std::string_view component = name.substr(start, end == std::string_view::npos ? end : end - start);
    if (component == "..") return false;
    if (end == std::string_view::npos) break;
    // After a trailing slash start equals the size, which substr accepts: "a/" gives "a", then an
    // empty component.
    start = end + 1;
  }
  return true;
}

}  // namespace morvex

/*
 * Turns an archive's directory into a list of names and byte ranges, from memory or from an open
 * file, and looks names up in that list. Both readers take the same path: the header yields the
 * directory's place, which is checked against the archive's size, and only then are the entries
 * decoded from those bytes. The name checks at the end work on plain text and need no archive.
 */
#include "files/pak_file.h"

#include <algorithm>
#include <array>
#include <utility>

#include "bytes/little_endian.h"
#include "files/name_suffix.h"
#include "platform/file_system.h"

namespace morvex {
namespace {

struct DirectoryPlace {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

PakResult ReadHeader(std::span<const std::uint8_t> header, std::uint64_t archiveSize, DirectoryPlace& place) {
  ByteReader reader(header);
  std::array<std::uint8_t, 4> magic{};
  if (!reader.ReadBytes(magic) || !reader.ReadU32(place.offset) || !reader.ReadU32(place.length)) {
    // An archive under 12 bytes arrives here as a shorter span, so one of the reads runs out.
    return PakResult::kNoHeader;
  }
  if (magic != std::array<std::uint8_t, 4>{'P', 'A', 'C', 'K'}) return PakResult::kBadMagic;
  // 64-bit sums: offset plus length cannot wrap.
  if (place.length % kPakEntrySize != 0 || std::uint64_t{place.offset} + place.length > archiveSize) {
    return PakResult::kBadDirectory;
  }
  return PakResult::kRead;
}

PakResult ReadEntries(std::span<const std::uint8_t> directory, std::uint64_t archiveSize,
                      std::vector<PakEntry>& entries) {
  ByteReader reader(directory);
  // Entries gather here first, so a failure halfway leaves the caller's list empty.
  std::vector<PakEntry> found;
  found.reserve(directory.size() / kPakEntrySize);
  for (std::size_t i = 0; i < directory.size() / kPakEntrySize; ++i) {
    std::array<std::uint8_t, kPakNameSize> name{};
    PakEntry entry;
    if (!reader.ReadBytes(name) || !reader.ReadU32(entry.offset) || !reader.ReadU32(entry.length)) {
      return PakResult::kBadDirectory;
    }
    // In 32 bits, offset 0xFFFFFFF0 plus length 0x20 would wrap to 0x10 and pass.
    if (std::uint64_t{entry.offset} + entry.length > archiveSize) return PakResult::kBadEntry;
    for (const std::uint8_t byte : name) {
      // A name that fills all 56 bytes has no ending zero and is kept whole.
      if (byte == 0) break;
      entry.name.push_back(static_cast<char>(byte));
    }
    found.push_back(std::move(entry));
  }
  entries = std::move(found);
  return PakResult::kRead;
}

}  // namespace

PakResult ReadPakDirectory(std::span<const std::uint8_t> pak, std::vector<PakEntry>& entries) {
  entries.clear();
  DirectoryPlace place;
  const PakResult header = ReadHeader(pak.first(std::min(pak.size(), kPakHeaderSize)), pak.size(), place);
  if (header != PakResult::kRead) return header;
  // ReadHeader has proved that this range lies within the archive, which subspan requires.
  return ReadEntries(pak.subspan(place.offset, place.length), pak.size(), entries);
}

PakResult ReadPakDirectory(File& pak, std::vector<PakEntry>& entries) {
  entries.clear();
  const std::int64_t length = pak.Length();
  // Checked before the cast, which would turn a negative length into a huge size.
  if (length < 0) return PakResult::kIoError;
  const auto archiveSize = static_cast<std::uint64_t>(length);

  std::array<std::uint8_t, kPakHeaderSize> header{};
  const std::span<std::uint8_t> present(header.data(), std::min<std::uint64_t>(archiveSize, kPakHeaderSize));
  if (pak.ReadAt(0, present) != present.size()) return PakResult::kIoError;
  DirectoryPlace place;
  const PakResult result = ReadHeader(present, archiveSize, place);
  if (result != PakResult::kRead) return result;

  // The place is within the file, so the directory's bytes exist.
  std::vector<std::uint8_t> directory(place.length);
  if (pak.ReadAt(place.offset, directory) != directory.size()) return PakResult::kIoError;
  return ReadEntries(directory, archiveSize, entries);
}

const PakEntry* FindPakEntry(std::span<const PakEntry> entries, std::string_view name) {
  const auto same = [name](const PakEntry& entry) {
    // Equal sizes make the suffix test a whole-name comparison; otherwise "b.wal" would match
    // "a/b.wal".
    return entry.name.size() == name.size() && EndsWithCaseBlind(entry.name, name);
  };
  const auto found = std::find_if(entries.begin(), entries.end(), same);
  // The pointer refers into the caller's entries and lasts only as long as they stay in place.
  return found == entries.end() ? nullptr : &*found;
}

bool IsSafeRelativePath(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  if (name.find(':') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t end = name.find_first_of("/\\", start);
    const std::string_view component = name.substr(start, end == std::string_view::npos ? end : end - start);
    // Only a whole component counts: "a..b" passes, while "a/../b" is refused at its second
    // component.
    if (component == "..") return false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return true;
}

}  // namespace morvex

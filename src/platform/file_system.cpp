#include "platform/file_system.h"

namespace morvex {
namespace {

bool MatchGlob(std::string_view pattern, std::string_view name) {
  // Iterative matching with one backtrack point: linear enough for file names.
  size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  if (MatchGlob(pattern, name)) return true;
  if (pattern.ends_with(".*") && name.find('.') == std::string_view::npos) {
    return MatchGlob(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}

std::string_view TemporaryStem(std::string_view name, std::size_t suffixSize, std::size_t limit) {
  if (name.size() + suffixSize <= limit) return name;
  std::size_t size = limit > suffixSize ? limit - suffixSize : 0;
  while (size > 0 && (static_cast<unsigned char>(name[size]) & 0xC0) == 0x80) --size;
  return name.substr(0, size);
}

bool ReadWholeFile(File& file, std::vector<std::uint8_t>& bytes) {
  const std::int64_t length = file.Length();
  if (length < 0) return false;
  bytes.assign(static_cast<size_t>(length), 0);
  return file.ReadAt(0, bytes) == bytes.size();
}

bool WriteFileAtomically(FileSystem& files, std::string_view path,
                         std::span<const std::uint8_t> data) {
  std::string temporary;
  std::unique_ptr<File> file;
  if (files.CreateTemporary(path, temporary, file) != OpenStatus::kOpened) return false;
  const bool written = file->Write(data);
  const bool closed = file->Close();
  if (written && closed && files.Replace(temporary, path)) return true;
  files.Delete(temporary);
  return false;
}

}  // namespace morvex

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace morvex {

class Console;
class FileSystem;
struct DirectoryEntry;

// What the caller found the existing file to hold, for the decisions made
// without a question.
struct KnownContent {
  // Not a whole file of its kind (empty, zero-filled, cut short): it counts as
  // missing and is written without a question, whatever the switches say.
  // Unset, the guard opens the file and takes an empty one as damaged.
  std::optional<bool> damaged;
  // -Update: with `updateBit` set in the switch word and neither Replace nor
  // Skip, a whole file is kept when it holds exactly what would be written
  // (`unchanged`) and written again otherwise. File times play no part: a
  // changed palette or option, or a new program, changes the bytes whatever
  // the times say.
  std::uint32_t updateBit = 0;
  bool unchanged = false;
};

// Decides whether `fileName` may be written now; it never touches the file. True:
// the caller may write it, and an existing file is replaced only when the complete
// new one is moved over it. False: the caller must not write it.
// The answers Always and Skip all set `replaceBit` or `skipBit` in `switchWord`.
// A damaged file counts as missing (KnownContent).
bool ConfirmOverwrite(Console& console, FileSystem& files, std::string_view fileName, std::uint32_t& switchWord,
                      std::uint32_t replaceBit, std::uint32_t skipBit, const KnownContent& known = {});
// The same for a caller that has just looked `fileName` up: `entry` is what it found.
bool ConfirmOverwrite(Console& console, FileSystem& files, std::string_view fileName,
                      const std::optional<DirectoryEntry>& entry, std::uint32_t& switchWord, std::uint32_t replaceBit,
                      std::uint32_t skipBit, const KnownContent& known = {});

}  // namespace morvex

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace morvex {

class Console;
class FileSystem;
struct DirectoryEntry;

// How -Update decides without a question: with `bit` set in the switch word and
// neither Replace nor Skip, an existing file is kept when it holds exactly what
// would be written (`unchanged`, which the caller finds out) and written again
// otherwise. File times play no part: a changed palette or option, or a new
// program, changes the bytes whatever the times say.
struct UpdateRule {
  std::uint32_t bit = 0;
  bool unchanged = false;
};

// Decides whether `fileName` may be written now; it never touches the file. True:
// the caller may write it, and an existing file is replaced only when the complete
// new one is moved over it. False: the caller must not write it.
// The answers Always and Skip all set `replaceBit` or `skipBit` in `switchWord`.
// An empty file counts as damaged, not as an existing file: it is written over
// without a question, whatever the switches say.
bool ConfirmOverwrite(Console& console, FileSystem& files, std::string_view fileName, std::uint32_t& switchWord,
                      std::uint32_t replaceBit, std::uint32_t skipBit, const UpdateRule& update = {});
// The same for a caller that has just looked `fileName` up: `entry` is what it found.
bool ConfirmOverwrite(Console& console, FileSystem& files, std::string_view fileName,
                      const std::optional<DirectoryEntry>& entry, std::uint32_t& switchWord, std::uint32_t replaceBit,
                      std::uint32_t skipBit, const UpdateRule& update = {});

}  // namespace morvex

#pragma once

#include <cstdint>
#include <string_view>

namespace morvex {

class Console;
class FileSystem;

// Decides whether `fileName` may be written now; it never touches the file. True:
// the caller may write it, and an existing file is replaced only when the complete
// new one is moved over it. False: the caller must not write it.
// The answers Always and Skip all set `replaceBit` or `skipBit` in `switchWord`.
// An empty file counts as damaged, not as an existing file: it is written over
// without a question, whatever the switches say.
bool ConfirmOverwrite(Console& console, FileSystem& files, std::string_view fileName,
                      std::uint32_t& switchWord, std::uint32_t replaceBit, std::uint32_t skipBit);

}  // namespace morvex

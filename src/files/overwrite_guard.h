#pragma once

#include <cstdint>
#include <string_view>

namespace morvex {

class Console;
class FileSystem;

// Decides whether `fileName` may be written now. True: the caller may create it
// (an existing file has been deleted). False: the existing file stays untouched.
// The answers Always and Skip all set `replaceBit` or `skipBit` in `switchWord`.
bool ConfirmOverwrite(Console& console, FileSystem& files, std::string_view fileName,
                      std::uint32_t& switchWord, std::uint32_t replaceBit, std::uint32_t skipBit);

}  // namespace morvex

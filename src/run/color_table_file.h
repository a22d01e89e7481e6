#pragma once

#include <cstdint>
#include <string_view>

namespace morvex {

class Console;
class FileSystem;
struct Palette;

// How setting up the conversion table ended. The run goes on after each; the
// exit status reports all but kReady.
enum class [[nodiscard]] TableResult { kReady, kNoPalette, kNoHandle, kIoError };

// Sets up the palette's conversion table from the file at `lookupPath`: loads
// it when it has one of the two table sizes (the size tells the keys) and
// agrees with the palette, otherwise builds the table (16-bit keys when
// `switchWord` has SwitchSet16) and writes it, asking the overwrite guard first
// when a file is there; `threads` share the build. On kIoError the table is
// either absent (the file could not be read, or the system granted no memory
// for it) or built but not stored.
TableResult PrepareColorLookup(Console& console, FileSystem& files, Palette& palette, std::string_view lookupPath,
                               std::uint32_t& switchWord, unsigned threads = 1);

}  // namespace morvex

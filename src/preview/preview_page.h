#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvex {

class FileSystem;
struct Palette;

// One entry of a run, for its card on the page.
struct PreviewEntry {
  std::string imagePath;
  std::string texturePath;         // empty when the image was refused
  std::string reason;              // the entry's line without its path, as "image too small!"; empty when none
  std::uint32_t pictureWidth = 0;  // the image's size; 0 when it could not be read
  std::uint32_t pictureHeight = 0;
};

// The names of the bits of a WAL's surface flags and contents, lowest bit
// first, joined by " "; bits without a name in hexadecimal, as 0x400; "none"
// for 0.
std::string SurfaceFlagNames(std::uint32_t flags);
std::string ContentsNames(std::uint32_t contents);

// Text as HTML: the five characters with a meaning escaped, and bytes that are
// no UTF-8 character, control characters included, shown as U+FFFD.
std::string HtmlText(std::string_view text);

// The whole page, one self-contained HTML file, the same with any `threads`:
// - the count of entries with a texture, and an index of their folders;
// - the entries without a texture this run wrote, with their reasons;
// - each folder's textures in list order, as cards: level 0 (or the largest
//   drawn) at most 128 pixels a side, name, sizes, flags and contents; opened,
//   the paths, value, next frame (a link to its card) and the four levels at
//   size and enlarged, index 255 on a checkerboard. A level past
//   kLargestDrawnSide is named with its size, not drawn.
std::string BuildPreviewPage(FileSystem& files, std::span<const PreviewEntry> entries, const Palette& palette,
                             unsigned threads = 1);

// The whole factor by which the page enlarges a level of these sides: to at
// least 128 pixels on its longer side, and at least twice.
std::uint32_t PreviewEnlargement(std::uint32_t width, std::uint32_t height);

// Puts the page at `path` through a temporary file, written as it is made, so
// that it is never held whole; false when it could not be written, and nothing
// is left behind.
[[nodiscard]] bool WritePreviewPage(FileSystem& files, std::string_view path, std::span<const PreviewEntry> entries,
                                    const Palette& palette, unsigned threads = 1);

}  // namespace morvex

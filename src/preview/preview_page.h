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
  std::string texturePath;  // empty when the image was refused
  std::string reason;       // the entry's line without its path, as "image too small!"; empty when none
};

// The names of the bits of a WAL's surface flags and contents, lowest bit
// first, joined by " "; bits without a name in hexadecimal, as 0x400; "none"
// for 0.
std::string SurfaceFlagNames(std::uint32_t flags);
std::string ContentsNames(std::uint32_t contents);

// Text as HTML: the five characters with a meaning escaped, and bytes that are
// no UTF-8 character, control characters included, shown as U+FFFD.
std::string HtmlText(std::string_view text);

// The whole page, one self-contained HTML file: a card per entry in list
// order. An entry whose texture is on disk shows what the file holds (the
// texture name, size, flags, contents, value, the next frame as a link to its
// card, and the four levels as PNG pictures in the palette's colours, at their
// size and enlarged with crisp pixels, index 255 on a checkerboard); any other
// shows its reason.
std::string BuildPreviewPage(FileSystem& files, std::span<const PreviewEntry> entries, const Palette& palette);

// The level's pixels as RGBA: palette[index], opaque, but index 255
// transparent (its colour kept), so that what lies beneath shows through.
std::vector<std::uint8_t> LevelColors(std::span<const std::uint8_t> indices, const Palette& palette);

// The whole factor by which the page enlarges a level of these sides: to at
// least 128 pixels on its longer side, and at least twice.
std::uint32_t PreviewEnlargement(std::uint32_t width, std::uint32_t height);

// Builds the page and puts it at `path` through a temporary file; false when it
// could not be written, and nothing is left behind.
[[nodiscard]] bool WritePreviewPage(FileSystem& files, std::string_view path, std::span<const PreviewEntry> entries,
                                    const Palette& palette);

}  // namespace morvex

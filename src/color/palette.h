#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/large_pages.h"
#include "color/color_search_grid.h"

namespace morvex {

class FileSystem;

// The table's 16 MiB are read at random for every pixel: huge pages pay there.
using ColorTable = std::vector<std::uint8_t, LargePageAllocator<std::uint8_t>>;

// The run's 256 colours, and the colour conversion table once one is set up.
// Colour words are 0xFF000000 + red * 65536 + green * 256 + blue.
struct Palette {
  std::vector<std::uint32_t> colors;
  ColorTable table;  // byte k: palette index for colour key k
  // Derived from `colors` by BuildColorSearchGrid, for searches without a
  // table: the conversion loop builds it for a run that has none. Without it
  // NearestColor searches all the colours, with the same answers.
  ColorSearchGrid search;

  std::int32_t count() const { return static_cast<std::int32_t>(colors.size()); }
  std::uint32_t tableSize() const { return static_cast<std::uint32_t>(table.size()); }
};

constexpr std::size_t kActFileSize = 768;
constexpr int kPaletteColors = 256;

// Index 255 is the game's transparent index: its renderers draw nothing there,
// whatever colour the palette gives it. It is written only for pixels below the
// alpha threshold; every other pixel takes the nearest of the colours before it.
constexpr std::uint8_t kTransparentIndex = 255;
constexpr std::size_t kOpaqueColors = kTransparentIndex;

// An .ACT file as image editors save it: the colours, then a 16-bit colour
// count and a 16-bit transparent index, which the game has no use for.
constexpr std::size_t kActWithCountSize = kActFileSize + 4;

// The picture in a game's .pak archive whose palette is the game's.
constexpr std::string_view kPakPalettePicture = "pics/colormap.pcx";

// How loading a palette ended.
enum class [[nodiscard]] PaletteResult {
  kLoaded,
  kNotFound,
  kNoHandle,
  kIoError,
  kNotAct,        // an .ACT file of another size
  kNoPcxPalette,  // a .pcx without a 256-colour palette at its end
  kNotPak,        // a .pak without an archive's header
  kNoColormap,    // a .pak archive without pics/colormap.pcx
  kBadPak,        // a .pak archive whose directory points outside the file
};

// Reads a palette: by the name's extension in any letter case, the palette at
// the end of a 256-colour .pcx picture, that of pics/colormap.pcx in a .pak
// archive, or else an .ACT file of 768 bytes (or 772, its first 768 read).
// Whatever the record held is released first, so a failed load leaves it empty.
PaletteResult LoadPalette(FileSystem& files, Palette& palette, std::string_view path);

// The colours of a whole .pcx file: its last 768 bytes, which follow the byte
// 12, in an 8-bit picture of one plane. kNoPcxPalette for any other file.
PaletteResult ReadPcxPalette(std::span<const std::uint8_t> pcx, std::vector<std::uint32_t>& colors);
void ReleasePalette(Palette& palette);

}  // namespace morvex

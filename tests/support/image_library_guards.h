#pragma once

#include <cstdint>
#include <span>

namespace morvex::testing {

// Whether the image library can be handed a PCX file without reading past it:
// the header is there, each plane's line holds a row, an 8-bit file has room
// for its palette, and the file holds every scan line as the library decodes
// them (each on its own, a run cut at its line's end). It reads a damaged file
// on into memory never written, so the same file would give different pictures
// from run to run.
bool PcxFileIsWhole(std::span<const std::uint8_t> file);

// Whether the image library can be handed a TGA file without reading past it:
// the image ID, the colour map and every pixel, stored or in packets, where the
// library looks for them. It returns freed bitmaps for a file that ends early,
// and reads on through the missing rows or packets into memory never written.
bool TargaFileIsWhole(std::span<const std::uint8_t> file);

}  // namespace morvex::testing

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "color/palette.h"

namespace morvex::bench {

struct PaletteShape {
  std::string name;
  std::vector<std::uint32_t> colors;
};

// The palettes the table build and the search are timed on: the usual ones and
// shapes chosen to be hard for a subdivision (thin regions, many near ties).
std::vector<PaletteShape> PaletteShapes();

// A palette with its search grid, as LoadPalette leaves it.
Palette PaletteOf(const std::vector<std::uint32_t>& colors);

}  // namespace morvex::bench

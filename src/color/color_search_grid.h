#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace morvex {

// For every cube of 8 x 8 x 8 colours, the palette colours that can be the
// nearest of a colour in it, so that a search compares a few colours, not 256.
// It is derived from the palette's colours and must be rebuilt when they change.
// Cubes of 8 keep the lists of most palettes at one to three colours, where
// cubes of 16 left twice as many: building it costs some milliseconds more,
// once per run, and the search of every level pixel a third less.
struct ColorSearchGrid {
  // A colour's tagged distance to p (256 * squared distance + index) less the
  // 256 |p|^2 that every colour shares: base + p . weights, three products. The
  // same colour wins and the low byte is still the index, since only a multiple
  // of 256 common to all was taken away.
  struct Terms {
    std::int32_t red;    // -512 * the colour's red
    std::int32_t green;  // -512 * green
    std::int32_t blue;   // -512 * blue
    std::int32_t base;   // 256 * squared length + index
  };
  struct Cell {
    std::uint32_t first;  // position of the cell's list in `colors`
    std::uint32_t count;
  };
  std::vector<Cell> cells;  // 32768 when built, keyed like Key24 by channel / 8
  std::vector<Terms> colors;
};

void BuildColorSearchGrid(std::span<const std::uint32_t> colors, ColorSearchGrid& grid);

// The opaque palette index nearest to a colour of channels 0 to 255, equal distances
// going to the lowest index. The grid must be built.
inline std::uint8_t SearchColorGrid(const ColorSearchGrid& grid, std::uint32_t red, std::uint32_t green,
                                    std::uint32_t blue) {
  const ColorSearchGrid::Cell cell = grid.cells[(red >> 3) << 10 | (green >> 3) << 5 | blue >> 3];
  const ColorSearchGrid::Terms* colors = grid.colors.data() + cell.first;
  const auto r = static_cast<std::int32_t>(red);
  const auto g = static_cast<std::int32_t>(green);
  const auto b = static_cast<std::int32_t>(blue);
  const auto tag = [&](const ColorSearchGrid::Terms& c) { return c.base + r * c.red + g * c.green + b * c.blue; };
  std::int32_t best = tag(colors[0]);
  for (std::uint32_t k = 1; k < cell.count; ++k) best = std::min(best, tag(colors[k]));
  return static_cast<std::uint8_t>(best);
}

}  // namespace morvex

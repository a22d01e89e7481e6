#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "texture/color_candidates.h"

namespace morvex {

// For every cube of 16 x 16 x 16 colours, the palette colours that can be the
// nearest of a colour in it, so that a search compares a few colours, not 256.
// It is derived from the palette's colours and must be rebuilt when they change.
struct ColorSearchGrid {
  struct Cell {
    std::uint32_t first;  // position of the cell's list in `colors`
    std::uint32_t count;
  };
  std::vector<Cell> cells;  // 4096 when built, keyed like Key24 by channel / 16
  std::vector<CandidateColor> colors;
};

void BuildColorSearchGrid(std::span<const std::uint32_t> colors, ColorSearchGrid& grid);

// The palette index nearest to a colour of channels 0 to 255, equal distances
// going to the lowest index. The grid must be built.
inline std::uint8_t SearchColorGrid(const ColorSearchGrid& grid, std::uint32_t red, std::uint32_t green,
                                    std::uint32_t blue) {
  const ColorSearchGrid::Cell cell = grid.cells[(red >> 4) << 8 | (green >> 4) << 4 | blue >> 4];
  const CandidateColor* colors = grid.colors.data() + cell.first;
  if (cell.count == 1) return static_cast<std::uint8_t>(colors[0].index);
  const auto r = static_cast<std::int32_t>(red);
  const auto g = static_cast<std::int32_t>(green);
  const auto b = static_cast<std::int32_t>(blue);
  std::int32_t best = TaggedDistance(colors[0], r, g, b);
  for (std::uint32_t k = 1; k < cell.count; ++k) best = std::min(best, TaggedDistance(colors[k], r, g, b));
  return static_cast<std::uint8_t>(best);
}

}  // namespace morvex

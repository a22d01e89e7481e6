/*
 * Precomputes short lists of candidate colours so that SearchColorGrid need not compare the whole
 * palette. The colour cube is halved until a part has one candidate or is a single cell, and the
 * cells of that part then point at one shared list.
 */
#include "color/color_search_grid.h"

#include "color/color_candidates.h"

namespace morvex {
namespace {

// SearchColorGrid relies on these sizes: its shift by 3 divides by 8, and 32 cells take five bits
// per channel.
constexpr std::int32_t kCellSide = 8;
constexpr std::int32_t kCellsPerChannel = 256 / kCellSide;

}  // namespace

void BuildColorSearchGrid(std::span<const std::uint32_t> colors, ColorSearchGrid& grid) {
  grid = {};
  const ColorCandidates candidates(colors);
  // The cells stay empty, which ColorMatchOf reads as no grid.
  if (candidates.size() == 0) return;
  grid.cells.resize(kCellsPerChannel * kCellsPerChannel * kCellsPerChannel);
  SubdivideCubes(candidates, 256, 1, [&](const Cube& cube, std::span<const ColorCandidates::Number> list) {
    if (list.size() > 1 && cube.side > kCellSide) return false;
    // Every cell of the cube shares one copy of its list.
    const ColorSearchGrid::Cell cell{static_cast<std::uint32_t>(grid.colors.size()),
                                     static_cast<std::uint32_t>(list.size())};
    for (const ColorCandidates::Number n : list) {
      const CandidateColor& c = candidates[n];
      // Colour (1, 2, 3) with index 5 gives -512, -1024, -1536 and 3589. At that same point the
      // sum is -3579, whose low byte is still 5.
      grid.colors.push_back({-2 * kDistanceScale * c.channel[0], -2 * kDistanceScale * c.channel[1],
                             -2 * kDistanceScale * c.channel[2], kDistanceScale * c.norm + c.index});
    }
    // At least 1, as cubes of 8 are never split; a cube of side 64 fills 512 cells.
    const std::int32_t cells = cube.side / kCellSide;
    const std::int32_t red = cube.origin[0] / kCellSide;
    const std::int32_t green = cube.origin[1] / kCellSide;
    const std::int32_t blue = cube.origin[2] / kCellSide;
    for (std::int32_t r = red; r < red + cells; ++r) {
      for (std::int32_t g = green; g < green + cells; ++g) {
        for (std::int32_t b = blue; b < blue + cells; ++b) {
          grid.cells[static_cast<std::size_t>((r * kCellsPerChannel + g) * kCellsPerChannel + b)] = cell;
        }
      }
    }
    return true;
  });
}

}  // namespace morvex

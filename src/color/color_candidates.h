#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace morvex {

// A colour's tagged distance to a point is 256 * squared distance + its palette
// index. No two indices share a tag, so the smallest tag picks the nearest colour
// and, on equal distance, the lowest index, and its low byte is that index.
// For channels up to 465 (the 16-bit table's) it stays below 2^31.
constexpr std::int32_t kDistanceScale = 256;

struct CandidateColor {
  std::array<std::int32_t, 3> channel;  // red, green, blue
  std::int32_t index;
  std::int32_t norm;  // squared length of the channel vector
};

// Colours from `low` to `high` on each channel, both included.
struct ColorBox {
  std::array<std::int32_t, 3> low;
  std::array<std::int32_t, 3> high;
};

inline std::int32_t TaggedDistance(const CandidateColor& color, std::int32_t red, std::int32_t green,
                                   std::int32_t blue) {
  const std::int32_t dr = red - color.channel[0];
  const std::int32_t dg = green - color.channel[1];
  const std::int32_t db = blue - color.channel[2];
  return kDistanceScale * (dr * dr + dg * dg + db * db) + color.index;
}

// The distinct opaque colours of a palette (indices below kTransparentIndex),
// each with the lowest index it has there: a later copy of a colour can never
// be the nearest one.
class ColorCandidates {
 public:
  // Lists are numbers into the candidates, so there are never more than 256.
  using Number = std::uint8_t;

  explicit ColorCandidates(std::span<const std::uint32_t> colors);

  std::size_t size() const { return colors_.size(); }
  const CandidateColor& operator[](std::size_t number) const { return colors_[number]; }
  // Every candidate's number, the list to narrow first.
  std::span<const Number> All() const { return all_; }

  // Writes to `out` the members of `list` that can be the nearest colour of some
  // colour in `box`, provided that `list` holds the nearest colour of every colour
  // in it; returns how many. `out` needs room for `list.size()` numbers.
  std::size_t Narrow(const ColorBox& box, std::span<const Number> list, Number* out) const;

 private:
  std::vector<CandidateColor> colors_;
  std::vector<Number> all_;
};

// A cube of keys: `side` positions from `origin` on every channel, on a grid whose
// position u stands for the channel value u * step. Halving a grid of
// power-of-two size gives cubes of power-of-two sides only.
struct Cube {
  std::array<std::int32_t, 3> origin;
  std::int32_t side;
};

inline ColorBox ChannelsOf(const Cube& cube, std::int32_t step) {
  ColorBox box{};
  for (std::size_t a = 0; a < 3; ++a) {
    box.low[a] = cube.origin[a] * step;
    box.high[a] = (cube.origin[a] + cube.side - 1) * step;
  }
  return box;
}

namespace detail {

// One list per level of halving: 256 positions take eight halvings to reach 1.
using LevelLists = std::array<std::array<ColorCandidates::Number, 256>, 9>;

template <typename Leaf>
void VisitCube(const ColorCandidates& candidates, std::int32_t step, const Cube& cube,
               std::span<const ColorCandidates::Number> list, LevelLists& lists, std::size_t level, Leaf& leaf) {
  ColorCandidates::Number* narrowed = lists[level].data();
  const std::size_t count = candidates.Narrow(ChannelsOf(cube, step), list, narrowed);
  const std::span<const ColorCandidates::Number> here(narrowed, count);
  if (leaf(cube, here) || cube.side == 1) return;
  const std::int32_t half = cube.side / 2;
  for (std::int32_t part = 0; part < 8; ++part) {
    // Red varies slowest, as in the keys, so that parts are visited in key order.
    Cube child{cube.origin, half};
    for (std::size_t a = 0; a < 3; ++a) child.origin[a] += (part >> (2 - a) & 1) * half;
    VisitCube(candidates, step, child, here, lists, level + 1, leaf);
  }
}

}  // namespace detail

// SubdivideCubes (below) for one cube of a grid alone, so that the parts of a
// grid can go to different threads: the leaves meet the same keys, with lists
// that still hold the nearest colour of each.
template <typename Leaf>
void SubdivideCube(const ColorCandidates& candidates, const Cube& cube, std::int32_t step, Leaf leaf) {
  detail::LevelLists lists;
  detail::VisitCube(candidates, step, cube, candidates.All(), lists, 0, leaf);
}

// Halves the cube of `size` positions per channel (a power of two up to 256)
// into eighths until `leaf(cube, list)` returns true for a cube, `list` then
// holding every colour that is the nearest of some key in it. There must be at
// least one candidate, and the leaf must take every cube whose list has one
// colour (a single key always has one), or keys would go unvisited.
template <typename Leaf>
void SubdivideCubes(const ColorCandidates& candidates, std::int32_t size, std::int32_t step, Leaf leaf) {
  SubdivideCube(candidates, Cube{{0, 0, 0}, size}, step, leaf);
}

}  // namespace morvex

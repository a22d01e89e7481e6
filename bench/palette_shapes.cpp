/*
 * Generates the colour lists that the benchmarks use as palettes, each with its own layout in RGB
 * space, and turns such a list into a palette ready for searching. The generators compute channels
 * as doubles or integers and pack them through Rgb, the doubles after rounding and clamping. The
 * random shapes use fixed seeds, so figures from separate runs refer to the same colours. The
 * benchmarks walk the list of shapes and build a palette with its grid from each one they time.
 */
#include "palette_shapes.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "color/color_search_grid.h"
#include "color/sample_palettes.h"

namespace morvex::bench {
namespace {

using samples::Rgb;

std::uint32_t Clamped(double red, double green, double blue) {
  // lround returns long, so the bounds must be long too, or clamp cannot deduce one type. Rounding
  // comes first: 89.6 becomes 90, and -3.2 becomes 0.
  const auto c = [](double v) { return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
  return Rgb(c(red), c(green), c(blue));
}

// 256 colours from `from` to `to`, evenly spaced.
std::vector<std::uint32_t> Line(const double (&from)[3], const double (&to)[3]) {
  std::vector<std::uint32_t> colors;
  for (int i = 0; i < 256; ++i) {
    // Dividing by 255 rather than 256 puts both end points in the list. On the oblique line, i =
    // 51 gives t = 0.2 and the colour (51, 90, 204).
    const double t = i / 255.0;
    colors.push_back(
        Clamped(from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t, from[2] + (to[2] - from[2]) * t));
  }
  return colors;
}

// Two tight balls of 128 colours each.
std::vector<std::uint32_t> TwoClusters() {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> offset(-10, 10);
  std::vector<std::uint32_t> colors;
  for (int i = 0; i < 256; ++i) {
    // Even indices gather near (60, 60, 195) and odd ones near (190, 190, 65), each channel within
    // 10 of its centre, so neighbouring palette indices lie far apart.
    const double centre = i % 2 == 0 ? 60 : 190;
    colors.push_back(Clamped(centre + offset(random), centre + offset(random), 255 - centre + offset(random)));
  }
  return colors;
}

// Evenly spread over a sphere of radius 120 around mid grey.
std::vector<std::uint32_t> SphereShell() {
  std::vector<std::uint32_t> colors;
  const double golden = 3.14159265358979 * (3 - std::sqrt(5.0));
  for (int i = 0; i < 256; ++i) {
    // Equal steps in z cut the sphere into bands of equal area. The half step keeps z between
    // -0.996 and 0.996, so the root below stays real and no point sits on a pole.
    const double z = 1 - 2 * (i + 0.5) / 256;
    const double r = std::sqrt(1 - z * z);
    colors.push_back(
        Clamped(128 + 120 * r * std::cos(golden * i), 128 + 120 * r * std::sin(golden * i), 128 + 120 * z));
  }
  return colors;
}

// All 256 colours in a block of 8 x 8 x 4 values: every far key has many
// nearly equal candidates.
std::vector<std::uint32_t> TightBlock() {
  std::vector<std::uint32_t> colors;
  // The eight bits of i are split 3, 3 and 2, so no colour repeats: i = 37 gives (125, 125, 127),
  // and i = 255 gives (131, 131, 129).
  for (std::uint32_t i = 0; i < 256; ++i) colors.push_back(Rgb(124 + (i >> 5), 124 + (i >> 2 & 7), 126 + (i & 3)));
  return colors;
}

// A 16 x 16 grid of reds and greens at one blue.
std::vector<std::uint32_t> Plane() {
  std::vector<std::uint32_t> colors;
  // The factor 17 stretches 0..15 over the whole 0..255: i = 47 gives (34, 255, 128).
  for (std::uint32_t i = 0; i < 256; ++i) colors.push_back(Rgb((i >> 4) * 17, (i & 15) * 17, 128));
  return colors;
}

}  // namespace

std::vector<PaletteShape> PaletteShapes() {
  // Callers depend on this order and these names: TableFile takes entry 1 as the game-like
  // palette, and other sections select "random", "grey ramp" or the prefix "game-like".
  return {
      {"random", samples::RandomPalette(1)},
      {"game-like (16 ramps of 16)", samples::GameLikePalette()},
      {"grey ramp", samples::GreyRamp()},
      {"red ramp (a line on one axis)", Line({0, 0, 0}, {255, 0, 0})},
      {"oblique line", Line({0, 64, 255}, {255, 192, 0})},
      {"two clusters", TwoClusters()},
      {"sphere shell", SphereShell()},
      {"6x6x6 cube (+40 repeats)", samples::CoarseLattice()},
      {"plane (16x16 at one blue)", Plane()},
      {"tight block (8x8x4)", TightBlock()},
  };
}

Palette PaletteOf(const std::vector<std::uint32_t>& colors) {
  Palette palette;
  palette.colors = colors;
  // The grid is built from the palette's own copy of the colours, so the argument may be a
  // temporary. No table is built here; a caller that wants one adds it.
  BuildColorSearchGrid(palette.colors, palette.search);
  return palette;
}

}  // namespace morvex::bench

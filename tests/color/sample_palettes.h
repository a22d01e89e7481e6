#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "color/color_search_grid.h"
#include "color/color_table_build.h"
#include "color/palette.h"

// Palettes of the shapes that make ties, duplicates and thin regions likely, for
// the tests and the benchmark. Every one has 256 colours and is the same on every
// machine (the generator's raw output is fixed by the standard).
namespace morvex::samples {

inline std::uint32_t Rgb(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return 0xFF000000u | red << 16 | green << 8 | blue;
}

inline std::vector<std::uint32_t> RandomPalette(std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::uint32_t> colors(256);
  for (std::uint32_t& c : colors) c = 0xFF000000u | (static_cast<std::uint32_t>(random()) & 0xFFFFFFu);
  return colors;
}

// Sixteen hues, each from dark to full strength in sixteen shades.
inline std::vector<std::uint32_t> GameLikePalette() {
  static const std::uint32_t hues[16][3] = {{255, 255, 255}, {255, 220, 170}, {200, 140, 80},  {160, 110, 70},
                                            {255, 60, 40},   {255, 140, 0},   {255, 230, 60},  {120, 200, 60},
                                            {40, 160, 40},   {60, 200, 200},  {60, 120, 255},  {40, 40, 200},
                                            {170, 80, 255},  {255, 90, 200},  {150, 150, 120}, {110, 130, 150}};
  std::vector<std::uint32_t> colors;
  for (const auto& hue : hues) {
    for (std::uint32_t shade = 1; shade <= 16; ++shade) {
      colors.push_back(Rgb(hue[0] * shade / 16, hue[1] * shade / 16, hue[2] * shade / 16));
    }
  }
  return colors;
}

inline std::vector<std::uint32_t> GreyRamp() {
  std::vector<std::uint32_t> colors;
  for (std::uint32_t i = 0; i < 256; ++i) colors.push_back(Rgb(i, i, i));
  return colors;
}

// Thirty-two random colours, each repeated eight times in a shuffled order, so
// that most indices repeat an earlier colour.
inline std::vector<std::uint32_t> ManyDuplicates() {
  const std::vector<std::uint32_t> distinct = [] {
    auto c = RandomPalette(7);
    c.resize(32);
    return c;
  }();
  std::vector<std::uint32_t> colors(256);
  for (std::uint32_t i = 0; i < 256; ++i) colors[i] = distinct[(i * 37 + i / 32) % 32];
  return colors;
}

inline std::vector<std::uint32_t> AllEqual() { return std::vector<std::uint32_t>(256, Rgb(0, 0, 0)); }

// Channels 0, 50, ..., 250: keys half-way between neighbours tie exactly. The
// lattice is listed backwards, so that a tie's lower index is the larger colour,
// and the last forty entries repeat lattice points.
inline std::vector<std::uint32_t> CoarseLattice() {
  std::vector<std::uint32_t> colors;
  for (std::uint32_t r = 6; r-- > 0;) {
    for (std::uint32_t g = 6; g-- > 0;) {
      for (std::uint32_t b = 6; b-- > 0;) colors.push_back(Rgb(r * 50, g * 50, b * 50));
    }
  }
  for (std::uint32_t i = 0; colors.size() < 256; ++i) colors.push_back(colors[(i * 53) % 216]);
  return colors;
}

// Colours 0 to 254 are dark; colour 255 alone is white, the nearest of every
// light key.
inline std::vector<std::uint32_t> LoneLastColor() {
  auto colors = RandomPalette(11);
  for (std::uint32_t& c : colors) c = 0xFF000000u | ((c & 0xFFFFFFu) >> 1 & 0x7F7F7Fu);
  colors[255] = Rgb(255, 255, 255);
  return colors;
}

// A palette as the run holds it after loading: its colours and their search grid.
inline Palette LoadedPalette(const std::vector<std::uint32_t>& colors) {
  Palette palette;
  palette.colors = colors;
  BuildColorSearchGrid(palette.colors, palette.search);
  return palette;
}

// Colour 7 is 1,2,3 itself; colours 1 and 2 are the two colours that share the
// 16-bit key of 255,128,0; the rest are far from all three.
inline std::vector<std::uint32_t> KeyFactPalette() {
  std::vector<std::uint32_t> colors(256, Rgb(0, 0, 255));
  colors[7] = Rgb(1, 2, 3);
  colors[1] = Rgb(255, 128, 0);
  colors[2] = Rgb(255, 120, 0);
  return colors;
}

// The table a build gives for `colors`.
inline ColorTable BuiltTable(const std::vector<std::uint32_t>& colors, bool sixteenBit) {
  Palette palette;
  palette.colors = colors;
  ColorTable table;
  BuildColorTable(palette, sixteenBit, table);
  return table;
}

}  // namespace morvex::samples

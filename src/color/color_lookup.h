#pragma once

#include <cstdint>

#include "color/palette.h"
#include "color/table_keys.h"

namespace morvex {

// How a palette set-up answers for a colour of 8-bit channels: from its table,
// through its search grid, or by searching all its colours. NearestColor and
// the mip levels both go by this one choice.
enum class ColorMatch { kTable24, kTable16, kGrid, kPalette };
ColorMatch ColorMatchOf(const Palette& palette);

// The palette searched colour by colour: the answer every other way of
// matching must give. Only the opaque colours (indices below kTransparentIndex)
// are searched; equal distances go to the lowest index.
std::uint8_t SearchPalette(const Palette& palette, std::uint32_t red, std::uint32_t green, std::uint32_t blue);

// The opaque palette index nearest to a colour: from the table when there is
// one, else by searching the palette. Equal distances go to the lowest index.
std::uint8_t NearestColor(const Palette& palette, std::uint32_t red, std::uint32_t green, std::uint32_t blue);

}  // namespace morvex

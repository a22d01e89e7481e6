#pragma once

#include <cstdint>
#include <string_view>

#include "texture/palette.h"

namespace morvex {

class Console;
class FileSystem;

constexpr std::uint32_t kTable16Size = 65536;
constexpr std::uint32_t kTable24Size = 16777216;

// PrepareColorLookup results.
constexpr int kLookupReady = 0;
constexpr int kLookupNoPalette = 1;
constexpr int kLookupNoHandle = 2;
constexpr int kLookupIoError = 3;

inline std::uint32_t Key24(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return red << 16 | green << 8 | blue;
}
inline std::uint32_t Key16(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return (red / 15) << 10 | (green / 15) << 5 | blue / 15;
}

// Sets up the palette's conversion table: loads the file at `lookupPath` when it
// has one of the two table sizes (the size tells the keys) and agrees with the
// palette's search where checked, otherwise builds the table (16-bit keys when
// `switchWord` has SwitchSet16) and writes it, asking the overwrite guard first
// when a file is there; `threads` share the build. Returns a kLookup result; on
// 3 the table is either absent (the file could not be read, or the system
// granted no memory for it) or built but not stored.
int PrepareColorLookup(Console& console, FileSystem& files, Palette& palette, std::string_view lookupPath,
                       std::uint32_t& switchWord, unsigned threads = 1);

// How a palette set-up answers for a colour of 8-bit channels: from its table,
// through its search grid, or by searching all its colours. NearestColor and
// the mip levels both go by this one choice.
enum class ColorMatch { kTable24, kTable16, kGrid, kPalette };
ColorMatch ColorMatchOf(const Palette& palette);

// The palette index nearest to a colour: from the table when there is one, else
// by searching the palette. Equal distances go to the lowest index.
std::uint8_t NearestColor(const Palette& palette, std::uint32_t red, std::uint32_t green, std::uint32_t blue);

}  // namespace morvex

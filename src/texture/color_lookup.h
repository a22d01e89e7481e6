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

// The palette index nearest to a colour: from the table when there is one, else
// by searching the palette. Equal distances go to the lowest index.
std::uint8_t NearestColor(const Palette& palette, std::uint32_t red, std::uint32_t green,
                          std::uint32_t blue);

}  // namespace morvex

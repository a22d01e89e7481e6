#pragma once

#include <cstdint>
#include <span>

namespace morvex {

constexpr std::size_t kTargaHeaderSize = 18;
// The width and height, 16 bits each, follow the colour map description.
constexpr std::size_t kTargaWidthOffset = 12;

// Whether the bytes of a TGA file hold what its header promises: the image ID,
// the colour map and every pixel, stored as they are or in run-length packets.
// The image library mishandles a file that ends early: it returns freed bitmaps,
// and reads on through the missing rows or packets into memory never written.
bool TargaFileIsWhole(std::span<const std::uint8_t> file);

}  // namespace morvex

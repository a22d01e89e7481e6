#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace morvex {

// A PNG file of 8-bit RGBA pixels: `rgba` holds width x height pixels of four
// bytes (red, green, blue, alpha), top row first. Every row is stored with
// filter type 0 and no other chunk than IHDR, IDAT and IEND, so a decoder
// gives back exactly these bytes. Empty when the sizes are 0, do not match
// `rgba`, or pass what PNG allows.
std::vector<std::uint8_t> EncodePng(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba);

// The same for 8-bit palette indices, one byte a pixel: `colors` holds the
// palette as red, green and blue bytes (1 to 256 colours), `alphas` the alpha
// of its first colours (none: all opaque; the others stay opaque). Empty also
// when the palette is empty, too long or has more alphas than colours.
std::vector<std::uint8_t> EncodePalettePng(std::uint32_t width, std::uint32_t height,
                                           std::span<const std::uint8_t> indices, std::span<const std::uint8_t> colors,
                                           std::span<const std::uint8_t> alphas);

}  // namespace morvex

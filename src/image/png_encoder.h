#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace morvex {

// The samples of each pixel of an image to encode.
enum class PngSamples { kRgb, kRgba };

// A PNG file of 8-bit samples: the rows top first, red, green, blue (and alpha)
// bytes a pixel, with no gap between rows. Every row unfiltered, one IDAT chunk.
// Empty when the sides are 0 or past the format's limit, the rows are not
// exactly the image's size, or memory runs short.
[[nodiscard]] std::vector<std::uint8_t> EncodePng(std::uint32_t width, std::uint32_t height, PngSamples samples,
                                                  std::span<const std::uint8_t> rows);

}  // namespace morvex

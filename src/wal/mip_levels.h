#pragma once

#include <array>
#include <cstdint>

#include "color/palette.h"

namespace morvex {

struct PixelImage;

constexpr unsigned kMipLevelCount = 4;

// Writes the four mip levels of a WAL texture, level L to levels[L], which has
// room for (width >> L) * (height >> L) bytes, top row first. Pixel (x, y) of
// level L averages all 2^L x 2^L pixels of its cell, each channel, alpha
// included, truncated; an average alpha below `alphaThreshold` (0 to 256) gives
// kTransparentIndex, any other what NearestColor gives for the average colour.
// The image must hold width * height pixels.
void ConvertMipLevels(const PixelImage& image, const Palette& palette, std::uint32_t alphaThreshold,
                      const std::array<std::uint8_t*, kMipLevelCount>& levels);

}  // namespace morvex

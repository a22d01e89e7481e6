#pragma once

#include <array>
#include <cstdint>

#include "color/palette.h"

namespace morvex {

struct PixelImage;

constexpr unsigned kMipLevelCount = 4;

// How many pixels of the picture, across and down, make one pixel of a
// texture's level 0: powers of two, 1 for a texture of the picture's size.
struct Downscale {
  std::uint32_t across = 1;
  std::uint32_t down = 1;
  bool operator==(const Downscale&) const = default;
};

// Writes the four mip levels of a WAL texture, level L to levels[L], which has
// room for (w >> L) * (h >> L) bytes, top row first, where w and h are the
// picture's width and height divided by `scale` (truncated). Pixel (x, y) of
// level L averages all (scale.across * 2^L) x (scale.down * 2^L) pixels of its
// cell, each channel, alpha included, truncated; an average alpha below
// `alphaThreshold` (0 to 256) gives kTransparentIndex, any other what
// NearestColor gives for the average colour. The image must hold width *
// height pixels.
void ConvertMipLevels(const PixelImage& image, const Palette& palette, std::uint32_t alphaThreshold,
                      const std::array<std::uint8_t*, kMipLevelCount>& levels, Downscale scale = {});

}  // namespace morvex

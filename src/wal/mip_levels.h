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

// Writes level L of the texture, top row first, to levels[L], which has room for
// (w >> L) * (h >> L) bytes, w x h being the picture's sides divided by `scale`.
// Each pixel is the truncated average of its whole cell, alpha included, so that
// holes follow the picture's; an average alpha below `alphaThreshold` (0 to 256)
// gives kTransparentIndex, any other NearestColor of the average. `image` must
// hold all its width x height pixels.
void ConvertMipLevels(const PixelImage& image, const Palette& palette, std::uint32_t alphaThreshold,
                      const std::array<std::uint8_t*, kMipLevelCount>& levels, Downscale scale = {});

}  // namespace morvex

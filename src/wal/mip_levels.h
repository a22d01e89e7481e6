#pragma once

#include <cstdint>

#include "color/palette.h"

namespace morvex {

struct PixelImage;

// Writes mip level `level` (0 to 3) of a WAL texture to `out`, which has room
// for (width >> level) * (height >> level) bytes, top row first. Pixel (x, y)
// of the level averages all 2^level x 2^level pixels of its cell, each channel,
// alpha included, truncated; an average alpha below `alphaThreshold` (0 to 256)
// gives kTransparentIndex, any other what NearestColor gives for the average
// colour. The image must hold width * height pixels.
void ConvertMipLevel(const PixelImage& image, unsigned level, const Palette& palette, std::uint32_t alphaThreshold,
                     std::uint8_t* out);

}  // namespace morvex

#pragma once

#include <cstdint>

namespace morvex {

struct Palette;
struct PixelImage;

// The index written for a pixel more transparent than the threshold.
constexpr std::uint8_t kTransparentIndex = 255;

// Writes mip level `level` (0 to 3) of a WAL texture to `out`, which has room
// for (width >> level) * (height >> level) bytes, top row first. Pixel (x, y)
// of the level averages the (level+1) x (level+1) pixels at the top left of its
// 2^level cell, each channel truncated; an average alpha below `alphaThreshold`
// (0 to 256) gives kTransparentIndex, any other what NearestColor gives for the
// average colour. The image must hold width * height pixels.
void ConvertMipLevel(const PixelImage& image, unsigned level, const Palette& palette, std::uint32_t alphaThreshold,
                     std::uint8_t* out);

}  // namespace morvex

#pragma once

#include <cstdint>
#include <vector>

#include "platform/large_pages.h"

namespace morvex {

using PixelWords = std::vector<std::uint32_t, LargePageAllocator<std::uint32_t>>;

// A decoded image: 0xAARRGGBB words, row after row, the BOTTOM row of the picture
// first (the order BMP and TGA files most often store); pixel (x, stored row y) is
// pixels[y * width + x].
struct PixelImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  PixelWords pixels;
};

// The most pixels an image may have, 8192 x 8192: twice the side of the largest
// textures in use. A damaged header can claim far more, which would set memory
// aside for all of it before the file is found too short to fill it.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 26;

// Whether an image of `width` x `height` is within the limit.
[[nodiscard]] constexpr bool IsWithinPixelLimit(std::uint64_t width, std::uint64_t height) {
  return width <= kMaxPixels && height <= kMaxPixels && width * height <= kMaxPixels;
}

// Empties the record and gives its pixels' memory back.
void ReleaseImage(PixelImage& image);

}  // namespace morvex

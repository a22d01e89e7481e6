/*
 * Checks a claimed size against the limit, takes its memory, and only then records the sides.
 */
#include "image/pixel_array.h"

#include <new>

namespace morvex {

DecodeResult SizePixelArray(PixelImage& image, std::uint32_t width, std::uint32_t height) {
  // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits and pass the limit.
  const std::uint64_t count = std::uint64_t{width} * height;
  if (count > kMaxPixels) return DecodeResult::kTooLarge;
  try {
    image.pixels.resize(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    ReleaseImage(image);
    return DecodeResult::kNoMemory;
  }
  image.width = static_cast<std::int32_t>(width);
  image.height = static_cast<std::int32_t>(height);
  return DecodeResult::kDecoded;
}

}  // namespace morvex

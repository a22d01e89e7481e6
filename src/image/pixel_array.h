#pragma once

#include <cstdint>
#include <span>

#include "image/decode_result.h"
#include "image/pixel_image.h"

namespace morvex {

// Sizes the record's array for a picture of `width` x `height` (sides the header
// claims, checked against kMaxPixels before any pixel is read). The words are left
// unset, for the decoder to write every one.
[[nodiscard]] DecodeResult SizePixelArray(PixelImage& image, std::uint32_t width, std::uint32_t height);

}  // namespace morvex

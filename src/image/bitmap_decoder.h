#pragma once

#include <cstdint>
#include <span>

#include "image/decode_result.h"
#include "image/pixel_image.h"

namespace morvex {

// A BMP file's picture: 1, 4, 8, 16, 24 and 32 bits, run-length coded 4- and
// 8-bit pixels (end-of-line, end-of-bitmap and delta codes), bottom-up and
// top-down rows, the OS/2 1.x and 2.x headers and the Windows info header with
// its later, longer kinds (V2 to V5). 16-bit pixels are 5-5-5 without bit
// fields; bit fields of any masks are read, alpha from an alpha mask; 32-bit
// pixels without bit fields keep their fourth byte as alpha unless it is 0 in
// every pixel. A palette value past the palette's entries is opaque black. A
// file whose rows or runs end before the picture does is refused; an
// end-of-bitmap code before the last row is not.
[[nodiscard]] DecodeResult DecodeBitmap(std::span<const std::uint8_t> bytes, PixelImage& image);

}  // namespace morvex

#pragma once

#include <cstdint>
#include <span>

#include "image/decode_result.h"
#include "image/pixel_image.h"

namespace morvex {

// A BMP file's picture: 1, 4, 8, 16, 24 and 32 bits, run-length coded 4- and
// 8-bit pixels, bottom-up and top-down rows, the OS/2 12-byte header and the
// Windows info header with its later, longer kinds (V2 to V5, read as the
// 40-byte one with their colour masks). The pixels are the words the program
// has always made of such a file: 16-bit pixels as 5-6-5 only for exactly those
// masks and 5-5-5 otherwise, 32-bit ones with their fourth byte as alpha whatever
// the masks say, a short unpalettised file's missing bytes as zeros.
[[nodiscard]] DecodeResult DecodeBitmap(std::span<const std::uint8_t> bytes, PixelImage& image);

}  // namespace morvex

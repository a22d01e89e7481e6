#pragma once

#include <cstdint>
#include <span>

#include "image/decode_result.h"
#include "image/pixel_image.h"

namespace morvex {

// A PCX file's picture: 1 bit (black and white), 4 bits as four 1-bit planes
// (the header's 16 colours), 8 bits (the 256 colours after the 0x0C marker at the
// file's end, or grey) and 24 bits as three 8-bit planes, stored as they are or
// run-length coded. The pixels are the words the program has always made of such
// a file, odd-width 4-bit rows and unencoded line spacing included.
[[nodiscard]] DecodeResult DecodePcx(std::span<const std::uint8_t> bytes, PixelImage& image);

}  // namespace morvex

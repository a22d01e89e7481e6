#pragma once

#include <cstdint>
#include <span>

#include "image/decode_result.h"
#include "image/pixel_image.h"

namespace morvex {

// Decodes a PNG file into `image`: 0xAARRGGBB words, the bottom row first, the
// pixels the program has always given for it (16-bit samples by their high byte,
// a file gamma applied against a 2.2 display, tRNS as alpha). The whole file is
// checked first, chunk by chunk and CRC by CRC through IEND; the size limit is
// applied to the header before any pixel is decoded. The image is emptied first
// and stays empty unless the result is kDecoded.
DecodeResult DecodePng(std::span<const std::uint8_t> bytes, PixelImage& image);

}  // namespace morvex

#pragma once

#include <cstdint>
#include <span>

#include "image/decode_result.h"
#include "image/pixel_image.h"

namespace morvex {

// A PCX file's picture: 1 bit (black and white), 1 bit in 2, 3 or 4 planes and
// 4 bits in one (the header's 16 colours), 8 bits (the 256 colours after the
// 0x0C marker at the file's end, which must be there) and 24 bits as three
// 8-bit planes, of any window down to one pixel, run-length coded or stored
// line after line. A file whose lines end before the last row, or run into the
// palette at its end, is refused; before any memory is set aside when even the
// longest runs could not fill its lines.
[[nodiscard]] DecodeResult DecodePcx(std::span<const std::uint8_t> bytes, PixelImage& image);

}  // namespace morvex

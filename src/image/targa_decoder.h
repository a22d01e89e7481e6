#pragma once

#include <cstdint>
#include <span>

#include "image/decode_result.h"
#include "image/pixel_image.h"

namespace morvex {

// A TGA file's picture: 8- and 16-bit colour-mapped pixels with a map of 15-,
// 16-, 24- or 32-bit entries, 8-bit grey and 16-bit grey with alpha, 15-, 16-, 24- and
// 32-bit true colour, stored as they are or in run-length packets that may run
// on from row to row, from any origin corner. The pixels follow the image ID and
// the colour map whatever the image type; map entry k stands for the value
// `firstEntry` + k; 16-bit pixels are opaque (the attribute bit is no alpha),
// 32-bit ones keep the alpha the file stores. A file that ends before its last
// pixel is refused, before any memory is set aside when it cannot even hold
// the fewest packets its size needs; the packets end at the last pixel, and
// what follows (a TGA 2.0 footer and its extension area) is never read.
[[nodiscard]] DecodeResult DecodeTarga(std::span<const std::uint8_t> bytes, PixelImage& image);

}  // namespace morvex

#pragma once

#include <cstdint>
#include <span>

#include "image/decode_result.h"
#include "image/pixel_image.h"

namespace morvex {

// A TGA file's picture: colour-mapped, grey and true-colour images of 8, 15, 16,
// 24 and 32 bits, stored as they are or run-length coded, from any origin corner.
// The pixels are the words the program has always made of such a file: a colour
// map's first entry taken as its index, 16-bit pixels opaque (the attribute bit is
// no alpha), 32-bit ones with the alpha the file stores. A TGA 2.0 footer and its
// extension area are never read, beyond the signature that lets any depth pass.
[[nodiscard]] DecodeResult DecodeTarga(std::span<const std::uint8_t> bytes, PixelImage& image);

}  // namespace morvex

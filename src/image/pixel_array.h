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

// `length` bytes of `file` from `offset`, as a read from a file gives them: what
// lies past the end reads as zeros. `scratch` holds the copy when one is needed
// and must have room for `length` bytes.
std::span<const std::uint8_t> BytesOrZeros(std::span<const std::uint8_t> file, std::size_t offset, std::size_t length,
                                           std::span<std::uint8_t> scratch);

}  // namespace morvex

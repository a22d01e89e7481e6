#pragma once

#include <cstdint>
#include <span>

#include "image/decode_result.h"
#include "image/pixel_image.h"

namespace morvex {

// A JPEG file's picture, through libjpeg with the fast integer transform and
// plain (not smoothed) chroma upsampling, the method that has always made the
// program's pixels: grey, YCbCr at any sampling, RGB, CMYK and YCCK (as Adobe
// writes them, inverted: each colour times black over 255), baseline,
// progressive and arithmetic-coded, with restart markers. Markers the library
// does not know are stepped over; no metadata is read, so an Exif orientation is
// ignored as it always was. Scan data the library recovers from gives what it
// recovers; data that ends before the last block, a broken structure, more than
// 256 scans, or a Huffman-coded frame larger than its data could code are
// refused.
[[nodiscard]] DecodeResult DecodeJpeg(std::span<const std::uint8_t> bytes, PixelImage& image);

}  // namespace morvex

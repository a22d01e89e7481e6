#pragma once

#include <cstdint>
#include <span>

#include "image/decode_result.h"
#include "image/pixel_image.h"

namespace morvex {

// Decodes a GIF file's first image into `image` as the program has always read
// it: the image at its own size (the logical screen and the image's place on
// it play no part), its local palette or else the global one, the graphic
// control's transparent index as alpha 0. The file's whole block structure is
// checked first; the size limit applies to the largest of the screen and every
// image, before any pixel is decoded, and a frame larger than its codes can
// fill is refused then too. Codes that end before the frame is full (an end
// code, the data's end, a code with no string yet) refuse the file. The image
// is emptied first and stays empty unless the result is kDecoded.
DecodeResult DecodeGif(std::span<const std::uint8_t> bytes, PixelImage& image);

}  // namespace morvex

#pragma once

#include <cstdint>
#include <span>

#include "image/image_loader.h"

namespace morvex::testing {

// The image library's decoding as the program did it before it had decoders of
// its own, for the tests that prove those give the same pixels: only the six
// listed formats, told from the content; the same size and completeness checks
// in front; the words of the library's 32-bit conversion, bottom row first. An
// ImageLibrary scope must be open.
ImageResult LoadWithImageLibrary(std::span<const std::uint8_t> file, PixelImage& image);

}  // namespace morvex::testing

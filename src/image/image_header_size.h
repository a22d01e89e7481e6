#pragma once

#include <cstdint>
#include <span>

#include "formats/image_size.h"

namespace morvex {

// The formats the run decodes, as far as their headers tell a size.
enum class ImageKind { kTarga, kBitmap, kGif, kPcx, kPng, kJpeg };

// The size the file of `kind` claims in its own header bytes: for a GIF the
// largest of its logical screen and every image in it, for a JPEG its frame
// header, found by walking the marker segments. False when the bytes end
// before the size or the structure leading to it is broken.
[[nodiscard]] bool ReadImageHeaderSize(ImageKind kind, std::span<const std::uint8_t> file, ImageSize& size);

}  // namespace morvex

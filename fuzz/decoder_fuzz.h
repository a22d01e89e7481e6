#pragma once

// What every decoder's fuzz target checks: any input is refused, leaving the
// record empty, or gives a picture that fills its record exactly.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "image/decode_result.h"
#include "image/image_header_size.h"
#include "image/pixel_image.h"

namespace morvex::fuzzing {

using Decoder = DecodeResult (*)(std::span<const std::uint8_t>, PixelImage&);

inline int FuzzDecoder(ImageKind kind, Decoder decode, const std::uint8_t* data, std::size_t size) {
  // Decoding is not worth fuzzing past sizes a texture can have: a small file
  // claiming a large picture would spend each run filling it.
  if (size > 1 << 20) return 0;
  const std::span<const std::uint8_t> bytes(data, size);
  ImageSize claimed;
  if (ReadImageHeaderSize(kind, bytes, claimed) && claimed.Pixels() > 1 << 20) return 0;
  PixelImage image;
  if (decode(bytes, image) == DecodeResult::kDecoded) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
      std::abort();
    }
  } else if (image.width != 0 || image.height != 0 || !image.pixels.empty()) {
    std::abort();
  }
  return 0;
}

}  // namespace morvex::fuzzing

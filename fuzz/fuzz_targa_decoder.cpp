// The Targa decoder over arbitrary bytes: every input is either refused, leaving
// the record empty, or gives a record whose pixels fill it exactly.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "image/image_header_size.h"
#include "image/targa_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace morvex;
  // Decoding is not worth fuzzing past sizes a texture can have: a small file
  // claiming a large picture would spend each run filling it.
  if (size > 1 << 20) return 0;
  ImageSize claimed;
  if (ReadImageHeaderSize(ImageKind::kTarga, std::span<const std::uint8_t>(data, size), claimed) &&
      claimed.Pixels() > 1 << 20) {
    return 0;
  }
  PixelImage image;
  const DecodeResult result = DecodeTarga(std::span<const std::uint8_t>(data, size), image);
  if (result == DecodeResult::kDecoded) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
      std::abort();
    }
  } else if (image.width != 0 || image.height != 0 || !image.pixels.empty()) {
    std::abort();
  }
  return 0;
}

/*
 * Prepares memory for the decoders: one function sizes the array a picture is decoded into, the
 * other hands out file bytes with zeros past the end.
 */
#include "image/pixel_array.h"

#include <algorithm>
#include <new>

namespace morvex {

DecodeResult SizePixelArray(PixelImage& image, std::uint32_t width, std::uint32_t height) {
  // In 32 bits 65536 x 65536 would wrap to 0 and pass the limit.
  const std::uint64_t count = std::uint64_t{width} * height;
  if (count > kMaxPixels) return DecodeResult::kTooLarge;
  try {
    image.pixels.resize(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    ReleaseImage(image);
    return DecodeResult::kNoMemory;
  }
  image.width = static_cast<std::int32_t>(width);
  image.height = static_cast<std::int32_t>(height);
  return DecodeResult::kDecoded;
}

std::span<const std::uint8_t> BytesOrZeros(std::span<const std::uint8_t> file, std::size_t offset, std::size_t length,
                                           std::span<std::uint8_t> scratch) {
  if (offset <= file.size() && length <= file.size() - offset) return file.subspan(offset, length);
  // For 10 bytes at offset 95 of a 100-byte file, 5 are copied and 5 zeroed; an offset past the
  // end copies none.
  const std::size_t present = offset < file.size() ? std::min(length, file.size() - offset) : 0;
  std::fill(std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset < file.size() ? offset : 0), present,
                        scratch.begin()),
            scratch.begin() + static_cast<std::ptrdiff_t>(length), std::uint8_t{0});
  return scratch.first(length);
}

}  // namespace morvex

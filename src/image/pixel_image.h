#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/large_pages.h"

namespace morvex {

class FileSystem;
class MemoryClaim;

using PixelWords = std::vector<std::uint32_t, LargePageAllocator<std::uint32_t>>;

// A decoded image: 0xAARRGGBB words, row after row, the BOTTOM row of the picture
// first (the order BMP and TGA files most often store); pixel (x, stored row y) is
// pixels[y * width + x].
struct PixelImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  PixelWords pixels;
};

// The most pixels an image may have, 8192 x 8192: twice the side of the largest
// textures in use. A damaged header can claim far more, which would set memory
// aside for all of it before the file is found too short to fill it.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 26;

// Whether an image of `width` x `height` is within the limit.
[[nodiscard]] constexpr bool IsWithinPixelLimit(std::uint64_t width, std::uint64_t height) {
  return width <= kMaxPixels && height <= kMaxPixels && width * height <= kMaxPixels;
}

// The most bytes an image file may hold: every pixel at 8 bytes, the widest any
// listed format stores (16-bit RGBA PNG, even uncompressed), and a mebibyte for
// headers, palettes and metadata. Run-length coding at its worst (5 bytes a pixel
// for TGA, 6 for 24-bit PCX) stays below it. A larger file holds no image the run
// would load, and is refused before it is read into memory.
constexpr std::int64_t kMaxImageFileBytes = static_cast<std::int64_t>(kMaxPixels * 8 + (1 << 20));

// How loading an image ended: loaded, or which check refused it. The run
// reports every refusal alike but kNoMemory (the system refused the memory that
// reading or decoding needed, which another moment may give); the reasons are
// for the tests and the preview.
enum class [[nodiscard]] ImageResult {
  kLoaded,
  kNoFile,         // no file at the path, or it cannot be opened or read whole, or it is larger than any image
  kUnknownFormat,  // the bytes are in none of the formats read
  kCutShort,       // the rest are a decoder's (DecodeResult)
  kBadHeader,
  kBadData,
  kTooLarge,
  kUnsupported,
  kNoMemory,
};

// A refusal in a few words, as "cut short"; empty for kLoaded.
[[nodiscard]] std::string_view RefusalText(ImageResult result);

// Reads the file once, through `files`, tells its format from the content
// (IdentifyImage) and decodes it with that format's decoder, which refuses a
// claimed size over the limit before it decodes a pixel, and a damaged file.
// The record is released first, so a failed load leaves it empty. Holds no
// state of its own: calls on different records may run at once. With a
// `claim`, the memory the load is about to hold is claimed before it is taken:
// the file's length before it is read, then what the decoder needs for the
// size the header claims, before a pixel is decoded.
ImageResult LoadImage(FileSystem& files, PixelImage& image, std::string_view path, MemoryClaim* claim = nullptr);
void ReleaseImage(PixelImage& image);

}  // namespace morvex

#pragma once

#include <cstdint>
#include <string_view>

#include "image/pixel_image.h"

namespace morvex {

class FileSystem;
class MemoryClaim;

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

}  // namespace morvex

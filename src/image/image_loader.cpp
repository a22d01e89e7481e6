#include "image/image_loader.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "image/bitmap_decoder.h"
#include "image/decode_result.h"
#include "image/gif_decoder.h"
#include "image/image_format.h"
#include "image/image_header_size.h"
#include "image/jpeg_decoder.h"
#include "image/pcx_decoder.h"
#include "image/png_decoder.h"
#include "image/targa_decoder.h"
#include "platform/file_system.h"
#include "platform/memory_claim.h"

namespace morvex {
namespace {

// The whole file, read once: identification, the header checks and the decoder
// all work on these bytes.
ImageResult ReadImageFile(FileSystem& files, std::string_view path, std::vector<std::uint8_t>& bytes,
                          MemoryClaim* claim) {
  const auto entry = files.Find(path);
  if (!entry || !IsPresentFile(*entry)) return ImageResult::kNoFile;
  std::unique_ptr<File> file;
  if (files.OpenRead(path, file) != OpenStatus::kOpened) return ImageResult::kNoFile;
  const std::int64_t length = file->Length();
  if (length < 0 || length > kMaxImageFileBytes) return ImageResult::kNoFile;
  if (claim != nullptr) claim->RaiseTo(static_cast<std::uint64_t>(length));
  try {
    return ReadWholeFile(*file, bytes) ? ImageResult::kLoaded : ImageResult::kNoFile;
  } catch (const std::bad_alloc&) {
    return ImageResult::kNoMemory;
  }
}

// What decoding a file of `kind` holds beside the file's bytes, for each pixel:
// the 32-bit array, and a quarter of it more for a PNG's inflated rows; a
// progressive JPEG keeps every coefficient, 2 bytes for each of up to 3 samples.
std::uint64_t DecodingBytesPerPixel(ImageKind kind) { return kind == ImageKind::kJpeg ? 10 : 5; }

DecodeResult Decode(ImageKind kind, std::span<const std::uint8_t> bytes, PixelImage& image) {
  switch (kind) {
    case ImageKind::kTarga: return DecodeTarga(bytes, image);
    case ImageKind::kBitmap: return DecodeBitmap(bytes, image);
    case ImageKind::kGif: return DecodeGif(bytes, image);
    case ImageKind::kPcx: return DecodePcx(bytes, image);
    case ImageKind::kPng: return DecodePng(bytes, image);
    case ImageKind::kJpeg: return DecodeJpeg(bytes, image);
  }
  return DecodeResult::kBadHeader;
}

ImageResult FromDecode(DecodeResult result) {
  switch (result) {
    case DecodeResult::kDecoded: return ImageResult::kLoaded;
    case DecodeResult::kCutShort: return ImageResult::kCutShort;
    case DecodeResult::kBadHeader: return ImageResult::kBadHeader;
    case DecodeResult::kBadData: return ImageResult::kBadData;
    case DecodeResult::kTooLarge: return ImageResult::kTooLarge;
    case DecodeResult::kUnsupported: return ImageResult::kUnsupported;
    case DecodeResult::kNoMemory: return ImageResult::kNoMemory;
  }
  return ImageResult::kBadData;
}

}  // namespace

std::string_view RefusalText(ImageResult result) {
  switch (result) {
    case ImageResult::kLoaded: return "";
    case ImageResult::kNoFile: return "no file that can be read";
    case ImageResult::kUnknownFormat: return "not an image of a known format";
    case ImageResult::kCutShort: return "cut short";
    case ImageResult::kBadHeader: return "bad header";
    case ImageResult::kBadData: return "damaged pixel data";
    case ImageResult::kTooLarge: return "too large";
    case ImageResult::kUnsupported: return "variant not supported";
    case ImageResult::kNoMemory: return "out of memory";
  }
  return "";
}

ImageResult LoadImage(FileSystem& files, PixelImage& image, std::string_view path, MemoryClaim* claim) {
  ReleaseImage(image);
  // A path with a NUL in it would name another file to the system.
  if (path.find('\0') != std::string_view::npos) return ImageResult::kNoFile;
  std::vector<std::uint8_t> bytes;
  if (const ImageResult read = ReadImageFile(files, path, bytes, claim); read != ImageResult::kLoaded) return read;
  const std::optional<ImageKind> kind = IdentifyImage(bytes);
  if (kind && claim != nullptr) {
    // A header that tells no size may still lead to a picture: the claim is
    // then for the largest the decoder accepts.
    ImageSize size;
    const std::uint64_t pixels =
        ReadImageHeaderSize(*kind, bytes, size) ? std::min(size.Pixels(), kMaxPixels) : kMaxPixels;
    claim->RaiseTo(bytes.size() + pixels * DecodingBytesPerPixel(*kind));
  }
  if (!kind) return ImageResult::kUnknownFormat;
  const ImageResult result = FromDecode(Decode(*kind, bytes, image));
  if (result != ImageResult::kLoaded) ReleaseImage(image);
  return result;
}

}  // namespace morvex

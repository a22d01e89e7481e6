#include "image/pixel_image.h"

#include <memory>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "image/bitmap_decoder.h"
#include "image/decode_result.h"
#include "image/gif_decoder.h"
#include "image/image_format.h"
#include "image/jpeg_decoder.h"
#include "image/pcx_decoder.h"
#include "image/png_decoder.h"
#include "image/targa_decoder.h"
#include "platform/file_system.h"

namespace morvex {
namespace {

// The whole file, read once: identification, the header checks and the decoder
// all work on these bytes.
bool ReadImageFile(FileSystem& files, std::string_view path, std::vector<std::uint8_t>& bytes) {
  const auto entry = files.Find(path);
  if (!entry || !IsPresentFile(*entry)) return false;
  std::unique_ptr<File> file;
  if (files.OpenRead(path, file) != OpenStatus::kOpened) return false;
  const std::int64_t length = file->Length();
  if (length < 0 || length > kMaxImageFileBytes) return false;
  try {
    return ReadWholeFile(*file, bytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

DecodeResult Decode(ImageKind kind, std::span<const std::uint8_t> bytes, PixelImage& image) {
  switch (kind) {
    case ImageKind::kTarga: return DecodeTarga(bytes, image);
    case ImageKind::kBitmap: return DecodeBitmap(bytes, image);
    case ImageKind::kGif: return DecodeGif(bytes, image);
    case ImageKind::kPcx: return DecodePcx(bytes, image);
    case ImageKind::kPng: return DecodePng(bytes, image);
    case ImageKind::kJpeg: return DecodeJpeg(bytes, image);
  }
  return DecodeResult::kUnreadable;
}

}  // namespace

void ReleaseImage(PixelImage& image) {
  image.width = 0;
  image.height = 0;
  image.pixels = PixelWords();  // frees, where "= {}" would only empty it
}

ImageResult LoadImage(FileSystem& files, PixelImage& image, std::string_view path) {
  ReleaseImage(image);
  // A path with a NUL in it would name another file to the system.
  if (path.find('\0') != std::string_view::npos) return ImageResult::kUnreadable;
  std::vector<std::uint8_t> bytes;
  if (!ReadImageFile(files, path, bytes)) return ImageResult::kUnreadable;
  const std::optional<ImageKind> kind = IdentifyImage(bytes);
  // Too large, damaged, or no memory for the picture: the run reports each alike.
  if (!kind || Decode(*kind, bytes, image) != DecodeResult::kDecoded) {
    ReleaseImage(image);
    return ImageResult::kUnreadable;
  }
  return ImageResult::kLoaded;
}

}  // namespace morvex

/*
 * Turns a test picture into an image file through FreeImage, in memory or on disk. EncodeImage
 * copies the picture into a library bitmap, saves that to a memory stream and returns a copy of
 * the bytes; SaveImage writes those same bytes to a path. Failure shows as an empty vector or
 * false.
 */
#include "support/image_files.h"

#include <FreeImage.h>

#include <fstream>

#include "support/temp_dir.h"
#include "support/image_library.h"

namespace morvex::testing {
namespace {

FREE_IMAGE_FORMAT LibraryFormat(ImageFormat format) {
  switch (format) {
    case ImageFormat::kPng: return FIF_PNG;
    case ImageFormat::kTarga: return FIF_TARGA;
    case ImageFormat::kBitmap: return FIF_BMP;
    case ImageFormat::kJpeg: return FIF_JPEG;
  }
  return FIF_UNKNOWN;
}

// Takes 24 or 32 bits per pixel. The caller must unload the bitmap, which is null when it could
// not be allocated.
FIBITMAP* MakeBitmap(const TestPicture& picture, int bitsPerPixel) {
  FIBITMAP* bitmap = FreeImage_Allocate(picture.width, picture.height, bitsPerPixel);
  if (bitmap == nullptr) return nullptr;
  const int bytesPerPixel = bitsPerPixel / 8;
  for (int y = 0; y < picture.height; ++y) {
    // The library's scan line 0 is the bottom row.
    BYTE* line = FreeImage_GetScanLine(bitmap, picture.height - 1 - y);
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t p = picture.At(x, y);
      BYTE* out = line + x * bytesPerPixel;
      out[FI_RGBA_RED] = static_cast<BYTE>(p >> 16);
      out[FI_RGBA_GREEN] = static_cast<BYTE>(p >> 8);
      out[FI_RGBA_BLUE] = static_cast<BYTE>(p);
      // A 24-bit pixel has no fourth byte: writing one would land on the next pixel or past the
      // row's last one.
      if (bytesPerPixel == 4) out[FI_RGBA_ALPHA] = static_cast<BYTE>(p >> 24);
    }
  }
  return bitmap;
}

}  // namespace

std::vector<std::uint8_t> EncodeImage(ImageFormat format, const TestPicture& picture, int bitsPerPixel) {
  // A library linked in statically knows no format until it is initialised.
  static const ImageLibrary library;
  std::vector<std::uint8_t> bytes;
  FIBITMAP* bitmap = MakeBitmap(picture, bitsPerPixel);
  FIMEMORY* memory = FreeImage_OpenMemory();
  BYTE* data = nullptr;
  DWORD size = 0;
  if (bitmap != nullptr && memory != nullptr && FreeImage_SaveToMemory(LibraryFormat(format), bitmap, memory, 0) &&
      FreeImage_AcquireMemory(memory, &data, &size)) {
    // The data belongs to the memory stream, so it is copied out before the stream is closed.
    bytes.assign(data, data + size);
  }
  if (memory != nullptr) FreeImage_CloseMemory(memory);
  if (bitmap != nullptr) FreeImage_Unload(bitmap);
  return bytes;
}

bool SaveImage(const std::string& path, ImageFormat format, const TestPicture& picture, int bitsPerPixel) {
  // Written by the tests' own stream, which takes any UTF-8 path on every system.
  const std::vector<std::uint8_t> bytes = EncodeImage(format, picture, bitsPerPixel);
  // Stopping before the file is opened keeps a failed encoding from truncating a file already
  // there.
  if (bytes.empty()) return false;
  std::ofstream out(PathOf(path), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Flushing first lets an error in writing out buffered bytes reach the result.
  return static_cast<bool>(out.flush());
}

}  // namespace morvex::testing

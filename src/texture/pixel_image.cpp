#include "texture/pixel_image.h"

#include <FreeImage.h>

#include <bit>
#include <climits>
#include <new>
#include <string>

#include "platform/file_system.h"

namespace morvex {
namespace {

// The library's 32-bit rows hold blue, green, red, alpha bytes; read as words on a
// little-endian machine they are exactly 0xAARRGGBB, so rows are copied as they are.
static_assert(std::endian::native == std::endian::little && FI_RGBA_BLUE == 0 &&
                  FI_RGBA_GREEN == 1 && FI_RGBA_RED == 2 && FI_RGBA_ALPHA == 3,
              "32-bit pixels must read as 0xAARRGGBB words");

constexpr unsigned kRedMask = 0xFF0000;
constexpr unsigned kGreenMask = 0xFF00;
constexpr unsigned kBlueMask = 0xFF;

// The most pixels an image may have, 8192 x 8192: twice the side of the largest
// textures in use. A damaged header can claim far more, and the library sets
// memory aside for all of it, and reads on through a file too short to fill it,
// before it gives up.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 26;

// The formats the run lists by name. The library identifies a file from its
// content and knows many more, so a file named like an image may hold any of
// them; only these decoders ever see what a folder or a map hands the run.
bool IsListedFormat(FREE_IMAGE_FORMAT format) {
  switch (format) {
    case FIF_TARGA:
    case FIF_BMP:
    case FIF_GIF:
    case FIF_PCX:
    case FIF_PNG:
    case FIF_JPEG:
      return true;
    default:
      return false;
  }
}

// Reads only the header, where the format allows it, to refuse an image too large
// to hold before the library allocates it.
bool HeaderFitsLimit(FREE_IMAGE_FORMAT format, const std::string& name) {
  if (!FreeImage_FIFSupportsNoPixels(format)) return true;
  FIBITMAP* header = FreeImage_Load(format, name.c_str(), FIF_LOAD_NOPIXELS);
  if (header == nullptr) return false;
  const std::uint64_t pixels = std::uint64_t{FreeImage_GetWidth(header)} * FreeImage_GetHeight(header);
  FreeImage_Unload(header);
  return pixels <= kMaxPixels;
}

// Sizes the pixel array for the bitmap; false when it cannot be held.
bool AllocatePixels(PixelImage& image, unsigned width, unsigned height) {
  if (width > INT32_MAX / 4 || height > INT32_MAX) return false;
  const std::uint64_t count = static_cast<std::uint64_t>(width) * height;
  if (count > kMaxPixels) return false;
  try {
    image.pixels.assign(static_cast<std::size_t>(count), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  image.width = static_cast<std::int32_t>(width);
  image.height = static_cast<std::int32_t>(height);
  return true;
}

}  // namespace

void ReleaseImage(PixelImage& image) {
  image.width = 0;
  image.height = 0;
  image.pixels = {};
}

int LoadImage(FileSystem& files, PixelImage& image, std::string_view path) {
  ReleaseImage(image);
  // A path with a NUL in it would name another file to the library.
  if (path.find('\0') != std::string_view::npos) return kImageUnreadable;
  const auto entry = files.Find(path);
  if (!entry || !IsPresentFile(*entry)) return kImageUnreadable;

  const std::string name(path);
  const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(name.c_str(), 0);
  if (!IsListedFormat(format) || !HeaderFitsLimit(format, name)) return kImageUnreadable;
  FIBITMAP* loaded = FreeImage_Load(format, name.c_str(), 0);
  if (loaded == nullptr) return kImageUnreadable;

  if (!AllocatePixels(image, FreeImage_GetWidth(loaded), FreeImage_GetHeight(loaded))) {
    FreeImage_Unload(loaded);
    ReleaseImage(image);
    return kImageUnreadable;
  }
  FIBITMAP* converted = FreeImage_ConvertTo32Bits(loaded);
  FreeImage_Unload(loaded);
  const unsigned rowBytes = static_cast<unsigned>(image.width) * 4;
  // The array has no gap between rows, so only a bitmap whose rows are exactly
  // that long can be copied into it.
  if (converted == nullptr || FreeImage_GetPitch(converted) != rowBytes) {
    if (converted != nullptr) FreeImage_Unload(converted);
    ReleaseImage(image);
    return kImageUnreadable;
  }
  FreeImage_ConvertToRawBits(reinterpret_cast<BYTE*>(image.pixels.data()), converted,
                             static_cast<int>(rowBytes), 32, kRedMask, kGreenMask, kBlueMask, FALSE);
  FreeImage_Unload(converted);
  return kImageLoaded;
}

}  // namespace morvex

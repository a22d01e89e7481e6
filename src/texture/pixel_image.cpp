#include "texture/pixel_image.h"

#include <FreeImage.h>

#include <bit>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/file_system.h"
#include "texture/targa_header.h"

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
constexpr std::uint32_t kOpaque = 0xFF000000;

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

// A TGA file must hold what its header promises; the library mishandles one that
// ends early.
bool TargaIsWhole(FileSystem& files, std::string_view path) {
  std::unique_ptr<File> file;
  if (files.OpenRead(path, file) != OpenStatus::kOpened) return false;
  std::uint8_t header[kTargaHeaderSize] = {};
  const std::size_t read = file->ReadAt(0, header);
  return TargaFileIsWhole(std::span(header, read), file->Length());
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

// Sizes the pixel array for the bitmap, leaving it to be filled; false when it
// cannot be held.
bool AllocatePixels(PixelImage& image, unsigned width, unsigned height) {
  if (width > INT32_MAX / 4 || height > INT32_MAX) return false;
  const std::uint64_t count = static_cast<std::uint64_t>(width) * height;
  if (count > kMaxPixels) return false;
  try {
    image.pixels.resize(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    return false;
  }
  image.width = static_cast<std::int32_t>(width);
  image.height = static_cast<std::int32_t>(height);
  return true;
}

// Bitmaps of 24 and 32 bits hold the bytes of the words already: the 32-bit
// conversion copies a 32-bit bitmap as it is and gives a 24-bit one alpha 255.
// Their rows are copied straight into the record, which spares a converted copy
// of the whole picture, in time and in memory.
bool HoldsWordBytes(FIBITMAP* bitmap) {
  if (FreeImage_GetImageType(bitmap) != FIT_BITMAP || !FreeImage_HasPixels(bitmap)) return false;
  const unsigned bits = FreeImage_GetBPP(bitmap);
  return bits == 32 || (bits == 24 && !FreeImage_IsTransparent(bitmap));
}

std::uint32_t LoadWord(const BYTE* bytes) {
  std::uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// A row of blue, green, red triples as opaque words: four pixels from three
// little-endian words at a time, then the rest one by one.
void ExpandRow(const BYTE* line, std::size_t width, std::uint32_t* out) {
  std::size_t x = 0;
  for (; x + 4 <= width; x += 4, line += 12) {
    const std::uint32_t a = LoadWord(line), b = LoadWord(line + 4), c = LoadWord(line + 8);
    out[x] = kOpaque | (a & 0xFFFFFF);
    out[x + 1] = kOpaque | a >> 24 | (b & 0xFFFF) << 8;
    out[x + 2] = kOpaque | b >> 16 | (c & 0xFF) << 16;
    out[x + 3] = kOpaque | c >> 8;
  }
  for (; x < width; ++x, line += 3) {
    out[x] = kOpaque | std::uint32_t{line[FI_RGBA_RED]} << 16 | std::uint32_t{line[FI_RGBA_GREEN]} << 8 |
             line[FI_RGBA_BLUE];
  }
}

// Scan line 0 is the bottom row, as the record keeps it.
void CopyRows(FIBITMAP* bitmap, PixelImage& image) {
  const auto width = static_cast<std::size_t>(image.width);
  const bool words = FreeImage_GetBPP(bitmap) == 32;
  for (std::int32_t y = 0; y < image.height; ++y) {
    const BYTE* line = FreeImage_GetScanLine(bitmap, y);
    std::uint32_t* out = image.pixels.data() + static_cast<std::size_t>(y) * width;
    if (words) {
      std::memcpy(out, line, width * 4);
    } else {
      ExpandRow(line, width, out);
    }
  }
}

// Any other bitmap through the library's own conversion. The loaded bitmap goes
// before the record's array is made, so that no more than two copies of the
// picture are held at once.
bool ConvertPixels(FIBITMAP* loaded, PixelImage& image) {
  const unsigned width = FreeImage_GetWidth(loaded);
  const unsigned height = FreeImage_GetHeight(loaded);
  FIBITMAP* converted = FreeImage_ConvertTo32Bits(loaded);
  FreeImage_Unload(loaded);
  if (converted == nullptr) return false;
  // The array has no gap between rows, so only a bitmap whose rows are exactly
  // that long can be copied into it.
  const bool copied = FreeImage_GetPitch(converted) == width * 4 && AllocatePixels(image, width, height);
  if (copied) {
    FreeImage_ConvertToRawBits(reinterpret_cast<BYTE*>(image.pixels.data()), converted, static_cast<int>(width * 4),
                               32, kRedMask, kGreenMask, kBlueMask, FALSE);
  }
  FreeImage_Unload(converted);
  return copied;
}

}  // namespace

void ReleaseImage(PixelImage& image) {
  image.width = 0;
  image.height = 0;
  image.pixels = PixelWords();  // frees, where "= {}" would only empty it
}

int LoadImage(FileSystem& files, PixelImage& image, std::string_view path) {
  ReleaseImage(image);
  // A path with a NUL in it would name another file to the library.
  if (path.find('\0') != std::string_view::npos) return kImageUnreadable;
  const auto entry = files.Find(path);
  if (!entry || !IsPresentFile(*entry)) return kImageUnreadable;

  const std::string name(path);
  const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(name.c_str(), 0);
  if (!IsListedFormat(format) || (format == FIF_TARGA && !TargaIsWhole(files, path)) ||
      !HeaderFitsLimit(format, name)) {
    return kImageUnreadable;
  }
  FIBITMAP* loaded = FreeImage_Load(format, name.c_str(), 0);
  if (loaded == nullptr) return kImageUnreadable;

  bool filled = false;
  if (HoldsWordBytes(loaded)) {
    filled = AllocatePixels(image, FreeImage_GetWidth(loaded), FreeImage_GetHeight(loaded));
    if (filled) CopyRows(loaded, image);
    FreeImage_Unload(loaded);
  } else {
    filled = ConvertPixels(loaded, image);
  }
  if (!filled) {
    ReleaseImage(image);
    return kImageUnreadable;
  }
  return kImageLoaded;
}

}  // namespace morvex

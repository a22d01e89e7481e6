#include "support/image_library_oracle.h"

#include <FreeImage.h>

#include <bit>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "support/bitmap_rewrite.h"
#include "image/image_header_size.h"
#include "support/image_byte_stream.h"
#include "support/image_library_guards.h"

namespace morvex::testing {
namespace {

// The library's 32-bit rows hold blue, green, red, alpha bytes; read as words on a
// little-endian machine they are exactly 0xAARRGGBB, so rows are copied as they are.
static_assert(std::endian::native == std::endian::little && FI_RGBA_BLUE == 0 && FI_RGBA_GREEN == 1 &&
                  FI_RGBA_RED == 2 && FI_RGBA_ALPHA == 3,
              "32-bit pixels must read as 0xAARRGGBB words");

// A bitmap the library loaded or converted, unloaded on every way out.
struct BitmapUnloader {
  void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapUnloader>;

constexpr unsigned kRedMask = 0xFF0000;
constexpr unsigned kGreenMask = 0xFF00;
constexpr unsigned kBlueMask = 0xFF;
constexpr std::uint32_t kOpaque = 0xFF000000;

// The formats the run lists by name. The library identifies a file from its
// content and knows many more, so a file named like an image may hold any of
// them; only these decoders ever see what a folder or a map hands the run.
std::optional<ImageKind> ListedKind(FREE_IMAGE_FORMAT format) {
  switch (format) {
    case FIF_TARGA: return ImageKind::kTarga;
    case FIF_BMP: return ImageKind::kBitmap;
    case FIF_GIF: return ImageKind::kGif;
    case FIF_PCX: return ImageKind::kPcx;
    case FIF_PNG: return ImageKind::kPng;
    case FIF_JPEG: return ImageKind::kJpeg;
    default: return std::nullopt;
  }
}

// What the decoders cannot be trusted with: a size over the limit, which they
// would set memory aside for before finding the file too short to fill it, and
// damaged TGA and PCX files, which they would read on past the end of.
bool PassesChecks(ImageKind kind, std::span<const std::uint8_t> bytes) {
  ImageSize size;
  if (!ReadImageHeaderSize(kind, bytes, size) || !IsWithinPixelLimit(size.width, size.height)) return false;
  if (kind == ImageKind::kTarga) return TargaFileIsWhole(bytes);
  if (kind == ImageKind::kPcx) return PcxFileIsWhole(bytes);
  return true;
}

// Identifies and decodes the bytes; none for an unlisted format or a file that
// fails the checks. A BMP's long info header is rewritten in place first.
Bitmap DecodeBytes(std::span<std::uint8_t> bytes) {
  FreeImageIO io = ImageByteStreamIO();
  ImageByteStream whole{bytes};
  const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromHandle(&io, &whole, 0);
  const std::optional<ImageKind> kind = ListedKind(format);
  if (!kind || !PassesChecks(*kind, bytes)) return nullptr;
  ImageByteStream file{bytes.subspan(*kind == ImageKind::kBitmap ? RewriteAsInfoHeaderBitmap(bytes) : 0)};
  return Bitmap(FreeImage_LoadFromHandle(format, &io, &file, 0));
}

// Sizes the pixel array for the bitmap, leaving it to be filled; false when it
// cannot be held.
bool AllocatePixels(PixelImage& image, unsigned width, unsigned height) {
  if (width > INT32_MAX / 4 || height > INT32_MAX) return false;
  if (!IsWithinPixelLimit(width, height)) return false;
  const std::uint64_t count = static_cast<std::uint64_t>(width) * height;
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
    out[x] =
        kOpaque | std::uint32_t{line[FI_RGBA_RED]} << 16 | std::uint32_t{line[FI_RGBA_GREEN]} << 8 | line[FI_RGBA_BLUE];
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
bool ConvertPixels(Bitmap loaded, PixelImage& image) {
  const unsigned width = FreeImage_GetWidth(loaded.get());
  const unsigned height = FreeImage_GetHeight(loaded.get());
  if (FreeImage_GetImageType(loaded.get()) == FIT_UINT16) {
    // 16-bit grey has no 32-bit conversion of its own; the 8-bit one keeps the
    // high byte of each value, as the 32-bit conversion does for 16-bit colour.
    loaded = Bitmap(FreeImage_ConvertTo8Bits(loaded.get()));
    if (loaded == nullptr) return false;
  }
  const Bitmap converted(FreeImage_ConvertTo32Bits(loaded.get()));
  loaded.reset();
  if (converted == nullptr) return false;
  // The array has no gap between rows, so only a bitmap whose rows are exactly
  // that long can be copied into it.
  const bool copied = FreeImage_GetPitch(converted.get()) == width * 4 && AllocatePixels(image, width, height);
  if (copied) {
    FreeImage_ConvertToRawBits(reinterpret_cast<BYTE*>(image.pixels.data()), converted.get(),
                               static_cast<int>(width * 4), 32, kRedMask, kGreenMask, kBlueMask, FALSE);
  }
  return copied;
}

}  // namespace

ImageResult LoadWithImageLibrary(std::span<const std::uint8_t> file, PixelImage& image) {
  ReleaseImage(image);
  Bitmap loaded;
  {
    std::vector<std::uint8_t> bytes(file.begin(), file.end());
    loaded = DecodeBytes(bytes);
  }
  // The library tells no reason for a refusal.
  if (loaded == nullptr) return ImageResult::kBadData;

  bool filled = false;
  if (HoldsWordBytes(loaded.get())) {
    filled = AllocatePixels(image, FreeImage_GetWidth(loaded.get()), FreeImage_GetHeight(loaded.get()));
    if (filled) CopyRows(loaded.get(), image);
  } else {
    filled = ConvertPixels(std::move(loaded), image);
  }
  if (!filled) {
    ReleaseImage(image);
    return ImageResult::kBadData;
  }
  return ImageResult::kLoaded;
}

}  // namespace morvex::testing

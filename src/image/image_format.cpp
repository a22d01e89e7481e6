#include "image/image_format.h"

#include <algorithm>
#include <array>

#include "bytes/little_endian.h"
#include "formats/gif_file.h"
#include "formats/jpeg_file.h"
#include "formats/pcx_file.h"
#include "formats/png_file.h"
#include "image/targa_header.h"

namespace morvex {
namespace {

constexpr std::array<std::uint8_t, 18> kTargaFooterSignature = {'T', 'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O',
                                                                'N', '-', 'X', 'F', 'I', 'L', 'E', '.', 0};

// The file's first bytes, zero where it is shorter: the signatures below hold
// no zero where a short file could pass for them.
std::uint8_t At(std::span<const std::uint8_t> file, std::size_t offset) {
  return offset < file.size() ? file[offset] : 0;
}

bool IsBitmap(std::span<const std::uint8_t> file) {
  // "BM", or "BA" for an array of bitmaps, which the header check then refuses.
  return At(file, 0) == 'B' && (At(file, 1) == 'M' || At(file, 1) == 'A');
}

// The header fields of the TGA types: a colour map of 0 or 1, a map whose
// first entry lies within it and whose entries have 1 to 32 bits, sides other
// than 0, and one of the six image types at 8, 16, 24 or 32 bits a pixel.
bool IsTarga(std::span<const std::uint8_t> file) {
  if (file.size() > kTargaFooterSignature.size() &&
      std::equal(kTargaFooterSignature.begin(), kTargaFooterSignature.end(),
                 file.end() - static_cast<std::ptrdiff_t>(kTargaFooterSignature.size()))) {
    return true;
  }
  if (file.size() < kTargaHeaderSize) return false;
  ByteReader reader(file);
  std::uint8_t idLength = 0, colorMapType = 0, type = 0, entryBits = 0, pixelBits = 0;
  std::uint16_t firstEntry = 0, mapLength = 0, width = 0, height = 0;
  if (!reader.ReadU8(idLength) || !reader.ReadU8(colorMapType) || !reader.ReadU8(type) || !reader.ReadU16(firstEntry) ||
      !reader.ReadU16(mapLength) || !reader.ReadU8(entryBits) || !reader.Seek(kTargaWidthOffset) ||
      !reader.ReadU16(width) || !reader.ReadU16(height) || !reader.ReadU8(pixelBits)) {
    return false;
  }
  if (colorMapType > 1) return false;
  if (colorMapType == 1 && (firstEntry >= mapLength || entryBits == 0 || entryBits > 32)) return false;
  if (width == 0 || height == 0) return false;
  const bool knownType = (type >= 1 && type <= 3) || (type >= 9 && type <= 11);
  return knownType && (pixelBits == 8 || pixelBits == 16 || pixelBits == 24 || pixelBits == 32);
}

}  // namespace

std::optional<ImageKind> IdentifyImage(std::span<const std::uint8_t> file) {
  if (IsBitmap(file)) return ImageKind::kBitmap;
  if (LooksLikeJpeg(file)) return ImageKind::kJpeg;
  if (LooksLikePcx(file)) return ImageKind::kPcx;
  if (LooksLikePng(file)) return ImageKind::kPng;
  if (IsTarga(file)) return ImageKind::kTarga;
  if (LooksLikeGif(file)) return ImageKind::kGif;
  return std::nullopt;
}

}  // namespace morvex

#include "image/image_format.h"

#include <algorithm>
#include <array>

#include "bytes/little_endian.h"
#include "formats/bitmap_file.h"
#include "formats/pcx_file.h"
#include "formats/targa_file.h"

namespace morvex {
namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {137, 80, 78, 71, 13, 10, 26, 10};

// The file's first bytes, zero where it is shorter: the signatures below hold
// no zero where a short file could pass for them.
std::uint8_t At(std::span<const std::uint8_t> file, std::size_t offset) {
  return offset < file.size() ? file[offset] : 0;
}

bool StartsWith(std::span<const std::uint8_t> file, std::span<const std::uint8_t> signature) {
  return file.size() >= signature.size() && std::equal(signature.begin(), signature.end(), file.begin());
}

bool IsJpeg(std::span<const std::uint8_t> file) { return At(file, 0) == 0xFF && At(file, 1) == 0xD8; }

bool IsGif(std::span<const std::uint8_t> file) {
  constexpr std::array<std::uint8_t, 6> k89 = {'G', 'I', 'F', '8', '9', 'a'};
  constexpr std::array<std::uint8_t, 6> k87 = {'G', 'I', 'F', '8', '7', 'a'};
  return StartsWith(file, k89) || StartsWith(file, k87);
}

}  // namespace

std::optional<ImageKind> IdentifyImage(std::span<const std::uint8_t> file) {
  if (LooksLikeBitmap(file)) return ImageKind::kBitmap;
  if (IsJpeg(file)) return ImageKind::kJpeg;
  if (LooksLikePcx(file)) return ImageKind::kPcx;
  if (StartsWith(file, kPngSignature)) return ImageKind::kPng;
  if (LooksLikeTarga(file)) return ImageKind::kTarga;
  if (IsGif(file)) return ImageKind::kGif;
  return std::nullopt;
}

}  // namespace morvex

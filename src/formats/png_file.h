#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/image_size.h"

namespace morvex {

// A PNG file: the signature, then chunks (a big-endian length, a four-letter
// type, the data, a CRC of type and data), the first IHDR and the last IEND.
constexpr std::array<std::uint8_t, 8> kPngSignature = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr std::size_t kPngHeaderLength = 13;  // IHDR's data

// A chunk type as the big-endian word its four letters make.
constexpr std::uint32_t PngTag(const char (&name)[5]) {
  return static_cast<std::uint32_t>(name[0]) << 24 | static_cast<std::uint32_t>(name[1]) << 16 |
         static_cast<std::uint32_t>(name[2]) << 8 | static_cast<std::uint32_t>(name[3]);
}
constexpr std::uint32_t kPngHeaderTag = PngTag("IHDR");

// PNG colour types.
enum class PngColor : std::uint8_t { kGrey = 0, kRgb = 2, kIndexed = 3, kGreyAlpha = 4, kRgba = 6 };

struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t depth = 0;
  PngColor color = PngColor::kGrey;
  bool interlaced = false;

  unsigned Channels() const;
  unsigned BitsPerPixel() const { return depth * Channels(); }
};

// Whether the file begins with the signature.
bool LooksLikePng(std::span<const std::uint8_t> file);

// IHDR's 13 bytes as the PNG library with its default limits takes them: sides
// of 1 to 1,000,000, a colour type and a depth that go together, compression
// and filter method 0, interlace 0 or 1. False for anything else.
[[nodiscard]] bool ParsePngHeader(std::span<const std::uint8_t> data, PngHeader& header);

// The sides in the first chunk, which must be IHDR, as they stand; false when
// the file ends before them or the first chunk is another.
[[nodiscard]] bool ReadPngHeaderSize(std::span<const std::uint8_t> file, ImageSize& size);

}  // namespace morvex

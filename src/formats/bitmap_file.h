#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "formats/header_read.h"
#include "formats/image_size.h"

namespace morvex {

// A BMP file: a 14-byte file header ("BM", the file's length, the offset of
// the pixels), an info header that begins with its own size, the colour masks
// of bit-field pixels when the 40-byte header has no room for them, the
// palette, and the pixel rows, bottom first unless the height is negative.
constexpr std::size_t kBitmapFileHeaderSize = 14;
constexpr std::uint32_t kBitmapCoreHeaderSize = 12;  // OS/2 1.x: 16-bit sides, 3-byte colours
constexpr std::uint32_t kBitmapInfoHeaderSize = 40;
constexpr std::uint32_t kBitmapOs2HeaderSize = 64;  // OS/2 2.x: the 40-byte fields, then its own

// The compression field.
constexpr std::uint32_t kBitmapRgb = 0;
constexpr std::uint32_t kBitmapRunLength8 = 1;
constexpr std::uint32_t kBitmapRunLength4 = 2;
constexpr std::uint32_t kBitmapBitFields = 3;  // in an OS/2 2.x header: Huffman coding
constexpr std::uint32_t kBitmapJpeg = 4;       // in an OS/2 2.x header: 24-bit run-length coding
constexpr std::uint32_t kBitmapPng = 5;
constexpr std::uint32_t kBitmapAlphaBitFields = 6;

struct BitmapHeader {
  std::uint32_t pixelsOffset = 0;
  std::uint32_t headerSize = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative for rows stored top first
  std::uint16_t planes = 0;
  std::uint16_t bitCount = 0;
  std::uint32_t compression = kBitmapRgb;
  std::uint32_t colorsUsed = 0;
  // Red, green, blue and alpha, for bit-field pixels; zero where the file has none.
  std::array<std::uint32_t, 4> masks{};

  bool IsCore() const { return headerSize == kBitmapCoreHeaderSize; }
  bool IsOs2() const { return headerSize == kBitmapOs2HeaderSize; }
  bool HasBitFields() const {
    return !IsOs2() && (compression == kBitmapBitFields || compression == kBitmapAlphaBitFields);
  }
  bool TopDown() const { return height < 0; }
  ImageSize Size() const {
    return {static_cast<std::uint32_t>(std::llabs(std::int64_t{width})),
            static_cast<std::uint32_t>(std::llabs(std::int64_t{height}))};
  }
  // Where the palette begins: after the headers and any masks that follow them.
  std::size_t HeadersEnd() const;
  std::size_t PaletteEntryBytes() const { return IsCore() ? 3 : 4; }
  // The bytes of a stored row, padded to four.
  std::size_t Pitch() const { return ((std::size_t{Size().width} * bitCount + 31) / 32) * 4; }
};

// Whether the file begins like a BMP: "BM", or "BA" for an array of them.
bool LooksLikeBitmap(std::span<const std::uint8_t> file);

// The file header and the info header, of any of its sizes (12, 40, 52, 56, 64,
// 108, 124), with the masks of bit-field pixels. kCutShort when the file ends
// inside them; kBad for another signature or header size.
HeaderRead ReadBitmapHeader(std::span<const std::uint8_t> file, BitmapHeader& header);

// The sides alone, for a size reader that needs no more of the header; false
// where ReadBitmapHeader is kBad or the file ends before them.
[[nodiscard]] bool ReadBitmapSize(std::span<const std::uint8_t> file, ImageSize& size);

// The run-length codes of RLE8 and RLE4 pixels, after a zero byte.
constexpr std::uint8_t kBitmapEndOfLine = 0;
constexpr std::uint8_t kBitmapEndOfBitmap = 1;
constexpr std::uint8_t kBitmapDelta = 2;

}  // namespace morvex

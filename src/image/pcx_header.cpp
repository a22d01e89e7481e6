#include "image/pcx_header.h"

#include <algorithm>

#include "bytes/little_endian.h"

namespace morvex {
namespace {

constexpr std::size_t kEncodingOffset = 2;
constexpr std::size_t kPlanesOffset = 65;
constexpr std::uint8_t kRunLengthEncoding = 1;

// An 8-bit single-plane picture keeps its palette in the file's last bytes: a
// marker byte and 256 colours. The library looks for it there before anything else.
constexpr std::size_t kTrailingPaletteSize = 769;

// A byte with both high bits set repeats the next byte by its low bits; a count
// of 0 wraps to 256 in the library's byte counter.
constexpr std::uint8_t kRunFlags = 0xC0;
constexpr std::uint8_t kRunCountMask = 0x3F;
constexpr std::size_t kWrappedRun = 256;

// The library decodes every scan line on its own: a run that reaches past the
// line's end is cut there, and the next line starts with a new byte.
bool RunsHoldLines(ByteReader& reader, std::uint32_t lines, std::size_t lineBytes) {
  for (std::uint32_t line = 0; line < lines; ++line) {
    std::size_t written = 0;
    while (written < lineBytes) {
      std::uint8_t byte = 0, value = 0;
      if (!reader.ReadU8(byte)) return false;
      std::size_t count = 1;
      if ((byte & kRunFlags) == kRunFlags) {
        if (!reader.ReadU8(value)) return false;
        count = (byte & kRunCountMask) == 0 ? kWrappedRun : byte & kRunCountMask;
      }
      written += std::min(count, lineBytes - written);
    }
  }
  return true;
}

struct PcxLayout {
  std::uint8_t encoding = 0;
  std::uint32_t height = 0;
  std::size_t lineBytes = 0;
};

// The header's fields, and whether they fit the file as far as can be seen
// without decoding.
bool ReadLayout(std::span<const std::uint8_t> file, PcxLayout& layout) {
  ByteReader reader(file);
  std::uint8_t bitsPerPixel = 0, planes = 0;
  std::uint16_t left = 0, top = 0, right = 0, bottom = 0, bytesPerLine = 0;
  if (file.size() < kPcxHeaderSize || !reader.Seek(kEncodingOffset) || !reader.ReadU8(layout.encoding) ||
      !reader.ReadU8(bitsPerPixel) || !reader.ReadU16(left) || !reader.ReadU16(top) || !reader.ReadU16(right) ||
      !reader.ReadU16(bottom) || !reader.Seek(kPlanesOffset) || !reader.ReadU8(planes) ||
      !reader.ReadU16(bytesPerLine) || right < left || bottom < top) {
    return false;
  }
  const std::uint64_t width = std::uint64_t{right} - left + 1;
  layout.height = std::uint32_t{bottom} - top + 1;
  // Each plane's line must hold the row, or the library reads past what it decoded.
  if (std::uint64_t{bytesPerLine} * 8 < width * bitsPerPixel) return false;
  if (planes == 1 && bitsPerPixel == 8 && file.size() < kTrailingPaletteSize) return false;
  layout.lineBytes = std::size_t{bytesPerLine} * planes;
  return layout.encoding == kRunLengthEncoding ||
         std::uint64_t{layout.height} * layout.lineBytes <= file.size() - kPcxHeaderSize;
}

}  // namespace

bool PcxFileIsWhole(std::span<const std::uint8_t> file) {
  PcxLayout layout;
  if (!ReadLayout(file, layout)) return false;
  if (layout.encoding != kRunLengthEncoding) return true;
  ByteReader reader(file);
  return reader.Seek(kPcxHeaderSize) && RunsHoldLines(reader, layout.height, layout.lineBytes);
}

bool PcxHeaderFitsFile(std::span<const std::uint8_t> file) {
  PcxLayout layout;
  return ReadLayout(file, layout);
}

}  // namespace morvex

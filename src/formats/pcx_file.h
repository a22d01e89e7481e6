#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/image_size.h"

namespace morvex {

// A PCX file: a 128-byte header, the scan lines from the top (each line the
// row's bytes for every plane in turn), and, for an 8-bit picture of one
// plane, the byte 12 and 256 colours of red, green and blue at its very end.
constexpr std::size_t kPcxHeaderSize = 128;
constexpr std::uint8_t kPcxMaker = 0x0A;
constexpr std::uint8_t kPcxLastVersion = 5;
constexpr std::uint8_t kPcxStored = 0;
constexpr std::uint8_t kPcxRunLength = 1;
constexpr std::uint8_t kPcxPaletteMarker = 0x0C;
constexpr std::size_t kPcxPaletteColorsSize = 768;
constexpr std::size_t kPcxTrailingPaletteSize = 1 + kPcxPaletteColorsSize;

// The header's fields; the window's corners are inclusive.
struct PcxHeader {
  std::uint8_t version = 0;
  std::uint8_t encoding = 0;
  std::uint8_t bitsPerPixel = 0;  // a plane's bits for one pixel
  std::uint16_t left = 0, top = 0, right = 0, bottom = 0;
  std::array<std::uint8_t, 48> colors{};  // 16 colours for pictures of fewer than 8 bits
  std::uint8_t planes = 0;
  std::uint16_t bytesPerLine = 0;  // a plane's bytes in one line

  // Whether the window's corners are in order; the size is the window's only then.
  bool HasWindow() const { return left <= right && top <= bottom; }
  ImageSize Size() const { return {std::uint32_t{right} - left + 1u, std::uint32_t{bottom} - top + 1u}; }
  std::size_t LineBytes() const { return std::size_t{bytesPerLine} * planes; }
  // Whether the picture keeps its 256 colours at the file's end.
  bool HasTrailingPalette() const { return bitsPerPixel == 8 && planes == 1; }
};

// Whether the file begins like a PCX: the maker byte, a version of 0 to 5, no
// coding or run-length coding, and 1, 2, 4 or 8 bits a plane.
bool LooksLikePcx(std::span<const std::uint8_t> file);

// The header of the file. False when the file is shorter than the header or its
// first byte is not the maker's.
[[nodiscard]] bool ReadPcxHeader(std::span<const std::uint8_t> file, PcxHeader& header);

// The 768 bytes of colours after the marker in the file's last 769 bytes;
// none when the file is too short to hold a header and them, or the marker is
// not there.
std::optional<std::span<const std::uint8_t>> PcxTrailingPalette(std::span<const std::uint8_t> file);

// Run-length coded bytes: a byte whose two high bits are set repeats the byte
// after it by its low six bits (0 to 63 times); any other byte stands for
// itself.
constexpr std::uint8_t kPcxRunFlags = 0xC0;
constexpr std::uint8_t kPcxRunCountMask = 0x3F;

// The most bytes that `coded` bytes of runs can give: 63 for every two.
constexpr std::uint64_t PcxRunLengthMost(std::uint64_t coded) { return coded / 2 * kPcxRunCountMask + (coded & 1); }

// Decodes scan lines of `lineBytes` one after another from one stream of runs.
// Encoders end every run at its line's end; a run that reaches past it goes on
// into the next line, as the game's own reader takes it.
class PcxRunLengthReader {
 public:
  PcxRunLengthReader(std::span<const std::uint8_t> data, std::size_t lineBytes);

  // The next line's bytes, valid until the next call; false when the data ends
  // before the line is whole.
  [[nodiscard]] bool Next(std::span<const std::uint8_t>& line);

 private:
  std::span<const std::uint8_t> data_;
  std::size_t position_ = 0;
  std::size_t lineBytes_;
  // The line, and room past it for a whole run written at once.
  std::vector<std::uint8_t> buffer_;
  std::size_t runLeft_ = 0;  // of a run that went past the last line's end
  std::uint8_t runValue_ = 0;
};

}  // namespace morvex

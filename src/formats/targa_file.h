#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/image_size.h"

namespace morvex {

// A TGA file: an 18-byte header, the image ID, the colour map, then the pixels,
// stored as they are or in run-length packets; a TGA 2.0 file ends in a footer
// with a signature.
constexpr std::size_t kTargaHeaderSize = 18;
constexpr std::array<std::uint8_t, 18> kTargaFooterSignature = {'T', 'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O',
                                                                'N', '-', 'X', 'F', 'I', 'L', 'E', '.', 0};

// The image types.
constexpr std::uint8_t kTargaColorMapped = 1;
constexpr std::uint8_t kTargaTrueColor = 2;
constexpr std::uint8_t kTargaGrey = 3;
constexpr std::uint8_t kTargaRunLengthColorMapped = 9;
constexpr std::uint8_t kTargaRunLengthTrueColor = 10;
constexpr std::uint8_t kTargaRunLengthGrey = 11;

struct TargaHeader {
  std::uint8_t idLength = 0;
  std::uint8_t colorMapType = 0;  // 1: a colour map follows the image ID
  std::uint8_t type = 0;
  std::uint16_t firstEntry = 0;  // the pixel value of the map's first entry
  std::uint16_t mapLength = 0;   // entries
  std::uint8_t entryBits = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t pixelBits = 0;
  std::uint8_t descriptor = 0;  // alpha bits, and the origin in bits 4 and 5

  ImageSize Size() const { return {width, height}; }
  bool IsRunLength() const { return type >= kTargaRunLengthColorMapped; }
  // The image type without its run-length coding: colour-mapped, true colour or grey.
  std::uint8_t Kind() const { return IsRunLength() ? static_cast<std::uint8_t>(type - 8) : type; }
  bool TopOrigin() const { return (descriptor & 0x20) != 0; }
  bool RightOrigin() const { return (descriptor & 0x10) != 0; }
  std::size_t PixelBytes() const { return (pixelBits + 7u) / 8u; }
  std::size_t EntryBytes() const { return (entryBits + 7u) / 8u; }
  std::size_t MapStart() const { return kTargaHeaderSize + idLength; }
  std::size_t MapBytes() const { return colorMapType == 1 ? std::size_t{mapLength} * EntryBytes() : 0; }
  std::size_t PixelsStart() const { return MapStart() + MapBytes(); }
};

// The header; false when the file is shorter than it.
[[nodiscard]] bool ReadTargaHeader(std::span<const std::uint8_t> file, TargaHeader& header);

// Whether the file ends in the TGA 2.0 footer's signature.
bool HasTargaFooter(std::span<const std::uint8_t> file);

// TGA has no signature at its start: a file counts as one when it ends in the
// footer, or when its header's fields are within what the format allows (a
// colour map type of 0 or 1, entries of 1 to 32 bits in a map that has any,
// both sides set, one of the six image types at 8, 15, 16, 24 or 32 bits).
bool LooksLikeTarga(std::span<const std::uint8_t> file);

// A packet's first byte: the high bit marks one pixel repeated, the low bits
// count the pixels less one.
constexpr std::uint8_t kTargaRepeatFlag = 0x80;
constexpr std::uint8_t kTargaCountMask = 0x7F;
constexpr std::size_t kTargaLongestPacket = 128;

// The fewest bytes of packets that can hold `pixels` pixels of `pixelBytes`.
constexpr std::uint64_t TargaPacketBytesAtLeast(std::uint64_t pixels, std::size_t pixelBytes) {
  return (pixels + kTargaLongestPacket - 1) / kTargaLongestPacket * (1 + pixelBytes);
}

// Walks the run-length packets of `data` from its start up to `pixels` pixels
// of `pixelBytes` bytes each, handing each to `sink(data, count, repeat)`: the
// pixel repeated `count` times, or `count` pixels one after another. Packets run
// on from row to row; the stream ends at the last pixel, so the last packet is
// cut there and whatever follows it is not read. False when the data ends
// first, after the whole packets that were there.
template <typename Sink>
[[nodiscard]] bool WalkTargaPackets(std::span<const std::uint8_t> data, std::uint64_t pixels, std::size_t pixelBytes,
                                    Sink&& sink) {
  const std::uint8_t* in = data.data();
  const std::uint8_t* const end = in + data.size();
  while (pixels != 0) {
    if (in == end) return false;
    const std::uint8_t packet = *in++;
    const std::size_t count = (packet & kTargaCountMask) + 1u;
    const bool repeat = (packet & kTargaRepeatFlag) != 0;
    const std::size_t length = (repeat ? 1 : count) * pixelBytes;
    if (length > static_cast<std::size_t>(end - in)) return false;
    const std::size_t used = pixels < count ? static_cast<std::size_t>(pixels) : count;
    sink(in, used, repeat);
    in += length;
    pixels -= used;
  }
  return true;
}

}  // namespace morvex

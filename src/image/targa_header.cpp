#include "image/targa_header.h"

#include "bytes/little_endian.h"

namespace morvex {
namespace {

constexpr std::size_t kColorMapLengthOffset = 5;

// Image types 1 to 3 store their pixels uncompressed; 9 to 11 are run-length coded.
constexpr std::uint8_t kFirstUncompressedType = 1;
constexpr std::uint8_t kLastUncompressedType = 3;
constexpr std::uint8_t kFirstRunLengthType = 9;
constexpr std::uint8_t kLastRunLengthType = 11;

// A packet's first byte: the high bit marks one pixel repeated, the low bits
// count the pixels less one.
constexpr std::uint8_t kRepeatFlag = 0x80;
constexpr std::uint8_t kCountMask = 0x7F;

// Whether the packets from the reader's position hold `pixels` pixels of
// `pixelBytes` bytes each.
bool PacketsHoldPixels(ByteReader& reader, std::uint64_t pixels, std::size_t pixelBytes) {
  std::uint64_t decoded = 0;
  while (decoded < pixels) {
    std::uint8_t packet = 0;
    if (!reader.ReadU8(packet)) return false;
    const std::size_t count = (packet & kCountMask) + 1u;
    const std::size_t bytes = (packet & kRepeatFlag) != 0 ? pixelBytes : count * pixelBytes;
    if (bytes > reader.Remaining() || !reader.Seek(reader.Position() + bytes)) return false;
    decoded += count;
  }
  return true;
}

// Where the library's reader takes the first pixel: after the colour map it
// reads for an 8-bit image (its length rounded down to whole bytes), after the
// one it skips for 15 and 16 bits, and right after the image ID for true colour,
// over any colour map.
std::size_t LibraryPixelsStart(std::uint8_t idLength, std::uint8_t colorMapType, std::uint16_t colorMapLength,
                               std::uint8_t entryBits, std::uint8_t pixelBits) {
  const std::size_t idEnd = kTargaHeaderSize + idLength;
  if (colorMapType == 0 || pixelBits > 16) return idEnd;
  if (pixelBits <= 8) return idEnd + std::size_t{colorMapLength} * entryBits / 8;
  return idEnd + std::size_t{colorMapLength} * ((entryBits + 7u) / 8u);
}

}  // namespace

bool TargaFileIsWhole(std::span<const std::uint8_t> file) {
  if (file.size() < kTargaHeaderSize) return false;
  ByteReader reader(file);
  std::uint8_t idLength = 0, colorMapType = 0, type = 0, entryBits = 0, pixelBits = 0;
  std::uint16_t colorMapLength = 0, width = 0, height = 0;
  if (!reader.ReadU8(idLength) || !reader.ReadU8(colorMapType) || !reader.ReadU8(type) ||
      !reader.Seek(kColorMapLengthOffset) || !reader.ReadU16(colorMapLength) || !reader.ReadU8(entryBits) ||
      !reader.Seek(kTargaWidthOffset) || !reader.ReadU16(width) || !reader.ReadU16(height) ||
      !reader.ReadU8(pixelBits)) {
    return false;
  }

  const std::size_t colorMapBytes = colorMapType == 0 ? 0 : std::size_t{colorMapLength} * ((entryBits + 7u) / 8u);
  const std::size_t pixelsStart = kTargaHeaderSize + idLength + colorMapBytes;
  if (!reader.Seek(pixelsStart)) return false;
  const std::uint64_t pixels = std::uint64_t{width} * height;
  const std::size_t pixelBytes = (pixelBits + 7u) / 8u;
  if (type >= kFirstUncompressedType && type <= kLastUncompressedType) {
    return pixels * pixelBytes <= reader.Remaining();
  }
  if (type < kFirstRunLengthType || type > kLastRunLengthType || pixels == 0) return true;
  // The library's reader starts the packets where its own reading of the header
  // ends, and takes them through a cache of the rest of the file's length divided
  // by the height, which must hold more than one pixel or it reads past the cache.
  const std::size_t packetsStart = LibraryPixelsStart(idLength, colorMapType, colorMapLength, entryBits, pixelBits);
  if (!reader.Seek(packetsStart) || reader.Remaining() / height <= pixelBytes) return false;
  return PacketsHoldPixels(reader, pixels, pixelBytes);
}

}  // namespace morvex

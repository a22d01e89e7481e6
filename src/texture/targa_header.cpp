/*
 * Works out from a few header fields where the pixels start and how many bytes they take, and
 * compares both with the file's length. Run-length coded images are checked only up to the start
 * of their pixels.
 */
#include "texture/targa_header.h"

#include "files/little_endian.h"

namespace morvex {
namespace {

constexpr std::size_t kColorMapLengthOffset = 5;
constexpr std::size_t kWidthOffset = 12;

// Image types 1 to 3 store their pixels uncompressed; 9 to 11 are run-length coded.
constexpr std::uint8_t kFirstUncompressedType = 1;
constexpr std::uint8_t kLastUncompressedType = 3;

}  // namespace

bool TargaFileIsWhole(std::span<const std::uint8_t> header, std::int64_t fileLength) {
  if (header.size() < kTargaHeaderSize || fileLength < static_cast<std::int64_t>(kTargaHeaderSize)) return false;
  ByteReader reader(header.first(kTargaHeaderSize));
  std::uint8_t idLength = 0, colorMapType = 0, type = 0, entryBits = 0, pixelBits = 0;
  std::uint16_t colorMapLength = 0, width = 0, height = 0;
  const bool read = reader.ReadU8(idLength) && reader.ReadU8(colorMapType) && reader.ReadU8(type) &&
                    reader.Seek(kColorMapLengthOffset) && reader.ReadU16(colorMapLength) &&
                    reader.ReadU8(entryBits) && reader.Seek(kWidthOffset) && reader.ReadU16(width) &&
                    reader.ReadU16(height) && reader.ReadU8(pixelBits);
  if (!read) return false;

  // Bits round up to whole bytes: 256 entries of 15 bits take 256 * 2 = 512 bytes.
  const std::int64_t colorMapBytes = colorMapType == 0 ? 0 : std::int64_t{colorMapLength} * ((entryBits + 7) / 8);
  const std::int64_t pixelsStart = static_cast<std::int64_t>(kTargaHeaderSize) + idLength + colorMapBytes;
  if (pixelsStart > fileLength) return false;
  if (type < kFirstUncompressedType || type > kLastUncompressedType) return true;
  // Widened before multiplying, since 65535 x 65535 pixels of 4 bytes would overflow 32 bits.
  return std::int64_t{width} * height * ((pixelBits + 7) / 8) <= fileLength - pixelsStart;
}

}  // namespace morvex

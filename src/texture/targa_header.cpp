#include "texture/targa_header.h"

#include "files/little_endian.h"

namespace morvex {
namespace {

constexpr std::size_t kColorMapTypeOffset = 1;
constexpr std::size_t kImageTypeOffset = 2;
constexpr std::size_t kColorMapLengthOffset = 5;
constexpr std::size_t kWidthOffset = 12;

// Image types 1 to 3 store their pixels uncompressed; 9 to 11 are run-length coded.
constexpr std::uint8_t kFirstUncompressedType = 1;
constexpr std::uint8_t kLastUncompressedType = 3;

std::uint16_t ReadU16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

}  // namespace

bool TargaFileIsWhole(std::span<const std::uint8_t> header, std::int64_t fileLength) {
  if (header.size() < kTargaHeaderSize || fileLength < static_cast<std::int64_t>(kTargaHeaderSize)) return false;
  std::uint8_t fields[kTargaHeaderSize] = {};
  ByteReader reader(header);
  reader.ReadBytes(fields);

  const std::int64_t idLength = fields[0];
  const std::int64_t colorMapEntryBytes = (fields[kColorMapLengthOffset + 2] + 7) / 8;
  const std::int64_t colorMapBytes =
      fields[kColorMapTypeOffset] == 0 ? 0 : ReadU16(fields + kColorMapLengthOffset) * colorMapEntryBytes;
  const std::int64_t pixelsStart = static_cast<std::int64_t>(kTargaHeaderSize) + idLength + colorMapBytes;
  if (pixelsStart > fileLength) return false;

  const std::uint8_t type = fields[kImageTypeOffset];
  if (type < kFirstUncompressedType || type > kLastUncompressedType) return true;
  const std::int64_t width = ReadU16(fields + kWidthOffset);
  const std::int64_t height = ReadU16(fields + kWidthOffset + 2);
  const std::int64_t pixelBytes = (fields[kWidthOffset + 4] + 7) / 8;
  return width * height * pixelBytes <= fileLength - pixelsStart;
}

}  // namespace morvex

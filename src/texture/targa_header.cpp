#include "texture/targa_header.h"

#include "files/little_endian.h"

namespace morvex {
namespace {

constexpr std::size_t kIdLengthOffset = 0;
constexpr std::size_t kColorMapTypeOffset = 1;
constexpr std::size_t kColorMapLengthOffset = 5;
constexpr std::size_t kColorMapEntryBitsOffset = 7;

}  // namespace

bool TargaPixelsStartInFile(std::span<const std::uint8_t> header, std::int64_t fileLength) {
  if (header.size() < kTargaHeaderSize || fileLength < static_cast<std::int64_t>(kTargaHeaderSize)) return false;
  ByteReader reader(header);
  std::uint8_t idLength = 0, colorMapType = 0, lengthLow = 0, lengthHigh = 0, entryBits = 0;
  reader.Seek(kIdLengthOffset);
  reader.ReadU8(idLength);
  reader.Seek(kColorMapTypeOffset);
  reader.ReadU8(colorMapType);
  reader.Seek(kColorMapLengthOffset);
  reader.ReadU8(lengthLow);
  reader.ReadU8(lengthHigh);
  reader.Seek(kColorMapEntryBitsOffset);
  reader.ReadU8(entryBits);
  const std::int64_t colorMapBytes =
      colorMapType == 0 ? 0 : static_cast<std::int64_t>(lengthLow | lengthHigh << 8) * ((entryBits + 7) / 8);
  return static_cast<std::int64_t>(kTargaHeaderSize) + idLength + colorMapBytes <= fileLength;
}

}  // namespace morvex

/*
 * Reads the TGA header and judges whether a file is a TGA. LooksLikeTarga takes the footer as
 * enough and otherwise has ReadTargaHeader fill a header, whose fields it then tests.
 */
#include "formats/targa_file.h"

#include <algorithm>

#include "bytes/little_endian.h"

namespace morvex {

bool ReadTargaHeader(std::span<const std::uint8_t> file, TargaHeader& header) {
  ByteReader reader(file);
  std::uint16_t origin = 0;
  // Each read moves the reader on, so the order here is the file's; origin is read twice only to
  // step over its two coordinates.
  return reader.ReadU8(header.idLength) && reader.ReadU8(header.colorMapType) && reader.ReadU8(header.type) &&
         reader.ReadU16(header.firstEntry) && reader.ReadU16(header.mapLength) && reader.ReadU8(header.entryBits) &&
         reader.ReadU16(origin) && reader.ReadU16(origin) && reader.ReadU16(header.width) &&
         reader.ReadU16(header.height) && reader.ReadU8(header.pixelBits) && reader.ReadU8(header.descriptor);
}

bool HasTargaFooter(std::span<const std::uint8_t> file) {
  return file.size() > kTargaFooterSignature.size() &&
         std::ranges::equal(file.last(kTargaFooterSignature.size()), kTargaFooterSignature);
}

bool LooksLikeTarga(std::span<const std::uint8_t> file) {
  if (HasTargaFooter(file)) return true;
  TargaHeader header;
  if (!ReadTargaHeader(file, header) || header.colorMapType > 1) return false;
  if (header.colorMapType == 1 && (header.mapLength == 0 || header.entryBits == 0 || header.entryBits > 32)) {
    return false;
  }
  if (header.width == 0 || header.height == 0) return false;
  // Kind() takes 8 off types from 9 up: 10 is tested as 2, while 12 becomes 4 and is refused.
  const std::uint8_t kind = header.Kind();
  if (kind != kTargaColorMapped && kind != kTargaTrueColor && kind != kTargaGrey) return false;
  const std::uint8_t bits = header.pixelBits;
  return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace morvex

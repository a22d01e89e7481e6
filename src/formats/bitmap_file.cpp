/*
 * Parses the front of a BMP file, from the signature to the colour masks, with one reader whose
 * position carries over from step to step. ReadSides does the part both readers need:
 * ReadBitmapSize stops after it, and ReadBitmapHeader goes on with the fields that follow. Nothing
 * seeks, so fields must be read in file order, unwanted ones included.
 */
#include "formats/bitmap_file.h"

#include "bytes/little_endian.h"

namespace morvex {
namespace {

constexpr std::size_t kMasksSize = 12;
constexpr std::size_t kAlphaMasksSize = 16;
constexpr std::uint32_t kV3HeaderSize = 56;  // the first with an alpha mask

bool IsInfoHeader(std::uint32_t size) {
  return size == kBitmapInfoHeaderSize || size == 52 || size == kV3HeaderSize || size == kBitmapOs2HeaderSize ||
         size == 108 || size == 124;
}

}  // namespace

std::size_t BitmapHeader::HeadersEnd() const {
  std::size_t end = kBitmapFileHeaderSize + headerSize;
  // Only the 40-byte header leaves its masks outside its own size: 14 + 40 + 12 gives 66, or 70
  // with alpha bit fields. Longer headers already count them.
  if (headerSize == kBitmapInfoHeaderSize && HasBitFields()) {
    end += compression == kBitmapAlphaBitFields ? kAlphaMasksSize : kMasksSize;
  }
  return end;
}

bool LooksLikeBitmap(std::span<const std::uint8_t> file) {
  return file.size() >= 2 && file[0] == 'B' && (file[1] == 'M' || file[1] == 'A');
}

namespace {

// The file header, the info header's size and the sides, which come first in
// every kind of info header: 16 bits each in the OS/2 1.x one, 32 in the others.
HeaderRead ReadSides(std::span<const std::uint8_t> file, ByteReader& reader, BitmapHeader& header) {
  header = {};
  std::uint8_t b = 0, m = 0;
  std::uint32_t unused = 0;
  if (!reader.ReadU8(b) || !reader.ReadU8(m) || !reader.ReadU32(unused) || !reader.ReadU32(unused) ||
      !reader.ReadU32(header.pixelsOffset) || !reader.ReadU32(header.headerSize)) {
    // Fewer than 18 bytes. A file too short to show its two signature bytes gets the benefit of
    // the doubt and counts as cut short.
    return LooksLikeBitmap(file) || file.size() < 2 ? HeaderRead::kCutShort : HeaderRead::kBad;
  }
  if (b != 'B' || m != 'M') return HeaderRead::kBad;
  if (header.headerSize == kBitmapCoreHeaderSize) {
    std::uint16_t width = 0, height = 0;
    if (!reader.ReadU16(width) || !reader.ReadU16(height)) return HeaderRead::kCutShort;
    // Unsigned 16-bit sides fit the signed fields unchanged, so a header of this kind never reads
    // as top-down.
    header.width = width;
    header.height = height;
    return HeaderRead::kRead;
  }
  if (!IsInfoHeader(header.headerSize)) return HeaderRead::kBad;
  return reader.ReadI32(header.width) && reader.ReadI32(header.height) ? HeaderRead::kRead : HeaderRead::kCutShort;
}

}  // namespace

bool ReadBitmapSize(std::span<const std::uint8_t> file, ImageSize& size) {
  ByteReader reader(file);
  BitmapHeader header;
  if (ReadSides(file, reader, header) != HeaderRead::kRead) return false;
  size = header.Size();
  return true;
}

HeaderRead ReadBitmapHeader(std::span<const std::uint8_t> file, BitmapHeader& header) {
  ByteReader reader(file);
  const HeaderRead sides = ReadSides(file, reader, header);
  if (sides != HeaderRead::kRead) return sides;
  // The stated header size must be present in full, even where the fields read below end sooner: a
  // 124-byte header needs 138 bytes.
  if (file.size() < kBitmapFileHeaderSize + header.headerSize) return HeaderRead::kCutShort;
  std::uint32_t unused = 0;
  if (header.IsCore()) {
    return reader.ReadU16(header.planes) && reader.ReadU16(header.bitCount) ? HeaderRead::kRead : HeaderRead::kCutShort;
  }
  // The unused reads keep the reader in step: after them it stands at byte 54, where the masks
  // begin both inside a longer header and after the 40-byte one.
  if (!reader.ReadU16(header.planes) || !reader.ReadU16(header.bitCount) || !reader.ReadU32(header.compression) ||
      !reader.ReadU32(unused) || !reader.ReadU32(unused) || !reader.ReadU32(unused) ||
      !reader.ReadU32(header.colorsUsed) || !reader.ReadU32(unused)) {
    return HeaderRead::kCutShort;
  }
  if (header.HasBitFields()) {
    // Within a longer header, or after the 40-byte one; the alpha mask is there
    // from the 56-byte header on, or with alpha bit fields.
    const bool alpha = header.headerSize >= kV3HeaderSize ||
                       (header.headerSize == kBitmapInfoHeaderSize && header.compression == kBitmapAlphaBitFields);
    // With three masks the alpha entry keeps the zero that ReadSides gave it.
    for (std::size_t i = 0; i < (alpha ? 4u : 3u); ++i) {
      if (!reader.ReadU32(header.masks[i])) return HeaderRead::kCutShort;
    }
  }
  return file.size() < header.HeadersEnd() ? HeaderRead::kCutShort : HeaderRead::kRead;
}

}  // namespace morvex

/*
 * Shortens a BMP's info header inside the caller's own buffer: it checks the fields, builds the
 * shorter headers in a separate vector and lays them over the tail of the long ones, so palette
 * and pixels need not move. The file size and pixel offset it writes count from the returned
 * start, so the caller has to read the file from there.
 */
#include "support/bitmap_rewrite.h"

#include <algorithm>
#include <vector>

#include "bytes/little_endian.h"
#include "formats/bitmap_file.h"

namespace morvex {
namespace {

constexpr std::size_t kPixelsOffsetField = 10;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kCompressionField = kBitmapFileHeaderSize + 16;
constexpr std::uint32_t kBitFields = 3;
constexpr std::size_t kMasksSize = 12;  // red, green and blue; the library reads no alpha mask

bool IsLongInfoHeader(std::uint32_t size) { return size == 52 || size == 56 || size == 108 || size == 124; }

}  // namespace

std::size_t RewriteAsInfoHeaderBitmap(std::span<std::uint8_t> file) {
  ByteReader reader(file);
  std::uint8_t b = 0, m = 0;
  std::uint32_t pixelsOffset = 0, headerSize = 0, compression = 0;
  if (!reader.ReadU8(b) || !reader.ReadU8(m) || b != 'B' || m != 'M' || !reader.Seek(kPixelsOffsetField) ||
      !reader.ReadU32(pixelsOffset) || !reader.ReadU32(headerSize) || !IsLongInfoHeader(headerSize) ||
      !reader.Seek(kCompressionField) || !reader.ReadU32(compression)) {
    return 0;
  }
  const std::size_t headersEnd = kBitmapFileHeaderSize + headerSize;
  if (file.size() < headersEnd || pixelsOffset < headersEnd) return 0;
  const std::size_t masks = compression == kBitFields ? kMasksSize : 0;
  // For a 124-byte header with bit fields this is 124 - 40 - 12 = 72; the 66 bytes of new headers
  // then end at 138, which is 14 + 124.
  const std::size_t start = headerSize - kInfoHeaderSize - masks;

  std::vector<std::uint8_t> headers;
  ByteWriter writer(headers);
  writer.WriteText("BM");
  writer.WriteU32(static_cast<std::uint32_t>(file.size() - start));
  writer.WriteU32(0);  // two reserved words
  writer.WriteU32(static_cast<std::uint32_t>(pixelsOffset - start));
  writer.WriteU32(kInfoHeaderSize);
  writer.WriteBytes(file.subspan(kBitmapFileHeaderSize + 4, kInfoHeaderSize - 4 + masks));
  std::ranges::copy(headers, file.begin() + static_cast<std::ptrdiff_t>(start));
  return start;
}

}  // namespace morvex

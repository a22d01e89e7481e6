#include "image/image_header_size.h"

#include <cstdlib>

#include "bytes/little_endian.h"
#include "image/bitmap_header.h"
#include "formats/gif_file.h"
#include "formats/jpeg_file.h"
#include "formats/pcx_file.h"
#include "formats/png_file.h"
#include "image/targa_header.h"

namespace morvex {
namespace {

// BMP: the info header's size tells where its sides are and how wide they are.
constexpr std::uint32_t kBitmapCoreHeaderSize = 12;  // 16-bit sides
constexpr std::uint32_t kBitmapInfoHeaderSize = 40;  // and every later header: 32-bit sides

std::uint32_t Magnitude(std::int32_t value) { return static_cast<std::uint32_t>(std::llabs(std::int64_t{value})); }

bool ReadSides16(ByteReader& reader, ImageSize& size) {
  std::uint16_t width = 0, height = 0;
  if (!reader.ReadU16(width) || !reader.ReadU16(height)) return false;
  size = {width, height};
  return true;
}

bool TargaSize(ByteReader& reader, ImageSize& size) {
  if (!reader.Seek(kTargaWidthOffset)) return false;
  return ReadSides16(reader, size);
}

// Other signatures (OS/2 bitmap arrays and icons) would put the size elsewhere.
bool BitmapSize(ByteReader& reader, ImageSize& size) {
  std::uint8_t b = 0, m = 0;
  std::uint32_t headerSize = 0;
  if (!reader.ReadU8(b) || !reader.ReadU8(m) || b != 'B' || m != 'M') return false;
  if (!reader.Seek(kBitmapFileHeaderSize) || !reader.ReadU32(headerSize)) return false;
  if (headerSize == kBitmapCoreHeaderSize) return ReadSides16(reader, size);
  if (headerSize < kBitmapInfoHeaderSize) return false;
  // A negative height marks rows stored top first; the library refuses a negative width.
  std::int32_t width = 0, height = 0;
  if (!reader.ReadI32(width) || !reader.ReadI32(height)) return false;
  size = {Magnitude(width), Magnitude(height)};
  return true;
}

bool PcxSize(std::span<const std::uint8_t> file, ImageSize& size) {
  PcxHeader header;
  if (!ReadPcxHeader(file, header)) return false;
  size = header.Size();
  return true;
}

// Every image of the file is seen, as the decoder walks them all before it
// decodes one. A file that ends early ends the walk with what was found; a
// byte that introduces no known block is damage.
bool GifSize(std::span<const std::uint8_t> file, ImageSize& size) {
  GifLayout layout;
  if (!WalkGif(file, layout) || layout.end == GifEnd::kUnknownBlock) return false;
  size = layout.largest;
  return true;
}

}  // namespace

bool ReadImageHeaderSize(ImageKind kind, std::span<const std::uint8_t> file, ImageSize& size) {
  size = {};
  ByteReader reader(file);
  bool read = false;
  switch (kind) {
    case ImageKind::kTarga: read = TargaSize(reader, size); break;
    case ImageKind::kBitmap: read = BitmapSize(reader, size); break;
    case ImageKind::kGif: read = GifSize(file, size); break;
    case ImageKind::kPcx: read = PcxSize(file, size); break;
    case ImageKind::kPng: read = ReadPngHeaderSize(file, size); break;
    case ImageKind::kJpeg: read = ReadJpegFrameSize(file, size) == JpegFrameResult::kFound; break;
  }
  if (!read) size = {};
  return read;
}

}  // namespace morvex

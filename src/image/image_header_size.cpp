#include "image/image_header_size.h"

#include "formats/bitmap_file.h"
#include "formats/gif_file.h"
#include "formats/jpeg_file.h"
#include "formats/pcx_file.h"
#include "formats/png_file.h"
#include "formats/targa_file.h"

namespace morvex {
namespace {

bool TargaSize(std::span<const std::uint8_t> file, ImageSize& size) {
  TargaHeader header;
  if (!ReadTargaHeader(file, header)) return false;
  size = header.Size();
  return true;
}

bool PcxSize(std::span<const std::uint8_t> file, ImageSize& size) {
  PcxHeader header;
  if (!ReadPcxHeader(file, header) || !header.HasWindow()) return false;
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
  bool read = false;
  switch (kind) {
    case ImageKind::kTarga: read = TargaSize(file, size); break;
    // Other signatures (OS/2 bitmap arrays and icons) would put the size elsewhere.
    case ImageKind::kBitmap: read = ReadBitmapSize(file, size); break;
    case ImageKind::kGif: read = GifSize(file, size); break;
    case ImageKind::kPcx: read = PcxSize(file, size); break;
    case ImageKind::kPng: read = ReadPngHeaderSize(file, size); break;
    case ImageKind::kJpeg: read = ReadJpegFrameSize(file, size) == JpegFrameResult::kFound; break;
  }
  if (!read) size = {};
  return read;
}

}  // namespace morvex

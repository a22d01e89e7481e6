#include "image/image_header_size.h"

#include "bytes/little_endian.h"
#include "formats/bitmap_file.h"
#include "formats/pcx_file.h"
#include "formats/targa_file.h"

namespace morvex {
namespace {

// PNG: the signature, then the IHDR chunk's length and type, then the sides.
constexpr std::size_t kPngChunkOffset = 8;
constexpr std::uint8_t kPngHeaderType[] = {'I', 'H', 'D', 'R'};

// GIF: the signature, the logical screen, and blocks introduced by one byte.
constexpr std::size_t kGifScreenOffset = 6;
constexpr std::uint8_t kGifImage = 0x2C;
constexpr std::uint8_t kGifExtension = 0x21;
constexpr std::uint8_t kGifTrailer = 0x3B;
constexpr std::uint8_t kGifColorTableFlag = 0x80;

// JPEG markers.
constexpr std::uint8_t kJpegMarker = 0xFF;
constexpr std::uint8_t kJpegStartOfImage = 0xD8;
constexpr std::uint8_t kJpegEndOfImage = 0xD9;
constexpr std::uint8_t kJpegStartOfScan = 0xDA;
constexpr std::uint8_t kJpegTemporary = 0x01;
constexpr std::uint8_t kJpegFirstRestart = 0xD0;
constexpr std::uint8_t kJpegLastRestart = 0xD7;

bool ReadU16Big(ByteReader& reader, std::uint16_t& value) {
  std::uint8_t high = 0, low = 0;
  if (!reader.ReadU8(high) || !reader.ReadU8(low)) return false;
  value = static_cast<std::uint16_t>(high << 8 | low);
  return true;
}

bool ReadU32Big(ByteReader& reader, std::uint32_t& value) {
  std::uint16_t high = 0, low = 0;
  if (!ReadU16Big(reader, high) || !ReadU16Big(reader, low)) return false;
  value = std::uint32_t{high} << 16 | low;
  return true;
}

bool Skip(ByteReader& reader, std::size_t count) {
  return count <= reader.Remaining() && reader.Seek(reader.Position() + count);
}

bool ReadSides16(ByteReader& reader, ImageSize& size) {
  std::uint16_t width = 0, height = 0;
  if (!reader.ReadU16(width) || !reader.ReadU16(height)) return false;
  size = {width, height};
  return true;
}

bool TargaSize(std::span<const std::uint8_t> file, ImageSize& size) {
  TargaHeader header;
  if (!ReadTargaHeader(file, header)) return false;
  size = header.Size();
  return true;
}

// Other signatures (OS/2 bitmap arrays and icons) would put the size elsewhere.
bool BitmapSize(std::span<const std::uint8_t> file, ImageSize& size) { return ReadBitmapSize(file, size); }

bool PcxSize(std::span<const std::uint8_t> file, ImageSize& size) {
  PcxHeader header;
  if (!ReadPcxHeader(file, header) || !header.HasWindow()) return false;
  size = header.Size();
  return true;
}

bool PngSize(ByteReader& reader, ImageSize& size) {
  std::uint32_t length = 0, width = 0, height = 0;
  std::uint8_t type[4] = {};
  if (!reader.Seek(kPngChunkOffset) || !ReadU32Big(reader, length) || !reader.ReadBytes(type)) return false;
  for (std::size_t i = 0; i < sizeof type; ++i) {
    if (type[i] != kPngHeaderType[i]) return false;
  }
  if (!ReadU32Big(reader, width) || !ReadU32Big(reader, height)) return false;
  size = {width, height};
  return true;
}

// Data sub-blocks, each a length byte and that many bytes, up to a zero length.
bool SkipSubBlocks(ByteReader& reader) {
  for (;;) {
    std::uint8_t length = 0;
    if (!reader.ReadU8(length)) return false;
    if (length == 0) return true;
    if (!Skip(reader, length)) return false;
  }
}

bool SkipGifColorTable(ByteReader& reader, std::uint8_t flags) {
  if ((flags & kGifColorTableFlag) == 0) return true;
  return Skip(reader, std::size_t{3} << ((flags & 7) + 1));
}

void KeepLarger(ImageSize& size, ImageSize candidate) {
  if (candidate.Pixels() > size.Pixels()) size = candidate;
}

// Every image of the file is seen, as the library walks them all when it opens
// one. A file that ends early ends the walk with what was found; a byte that
// introduces no known block is damage, as it is to the library.
bool GifSize(ByteReader& reader, ImageSize& size) {
  ImageSize screen;
  std::uint8_t flags = 0, background = 0, aspect = 0;
  if (!reader.Seek(kGifScreenOffset) || !ReadSides16(reader, screen) || !reader.ReadU8(flags) ||
      !reader.ReadU8(background) || !reader.ReadU8(aspect)) {
    return false;
  }
  size = screen;
  if (!SkipGifColorTable(reader, flags)) return true;
  for (;;) {
    std::uint8_t introducer = 0;
    if (!reader.ReadU8(introducer) || introducer == kGifTrailer) return true;
    if (introducer == kGifImage) {
      std::uint16_t left = 0, top = 0;
      ImageSize image;
      std::uint8_t imageFlags = 0, codeSize = 0;
      if (!reader.ReadU16(left) || !reader.ReadU16(top) || !ReadSides16(reader, image) || !reader.ReadU8(imageFlags)) {
        return true;
      }
      KeepLarger(size, image);
      if (!SkipGifColorTable(reader, imageFlags) || !reader.ReadU8(codeSize) || !SkipSubBlocks(reader)) {
        return true;
      }
    } else if (introducer == kGifExtension) {
      std::uint8_t label = 0;
      if (!reader.ReadU8(label) || !SkipSubBlocks(reader)) return true;
    } else {
      return false;
    }
  }
}

bool IsJpegFrameMarker(std::uint8_t code) {
  // SOF0 to SOF15, less DHT (C4), JPG (C8) and DAC (CC).
  return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

bool IsJpegStandalone(std::uint8_t code) {
  return code == kJpegTemporary || (code >= kJpegFirstRestart && code <= kJpegLastRestart);
}

// The next marker's code as the JPEG decoder finds it: bytes before a marker
// are skipped, and so are fill bytes and a stuffed zero after 0xFF.
bool NextJpegMarker(ByteReader& reader, std::uint8_t& code) {
  for (;;) {
    std::uint8_t byte = 0;
    do {
      if (!reader.ReadU8(byte)) return false;
    } while (byte != kJpegMarker);
    do {
      if (!reader.ReadU8(byte)) return false;
    } while (byte == kJpegMarker);
    if (byte != 0) {
      code = byte;
      return true;
    }
  }
}

// The frame header of the first SOF marker; a scan or the end before it, or a
// second start of image, leaves the decoder nothing to decode.
bool JpegSize(ByteReader& reader, ImageSize& size) {
  std::uint8_t marker = 0, start = 0;
  if (!reader.ReadU8(marker) || !reader.ReadU8(start) || marker != kJpegMarker || start != kJpegStartOfImage) {
    return false;
  }
  for (;;) {
    std::uint8_t code = 0;
    if (!NextJpegMarker(reader, code)) return false;
    if (IsJpegStandalone(code)) continue;
    if (code == kJpegStartOfImage || code == kJpegEndOfImage || code == kJpegStartOfScan) return false;
    std::uint16_t length = 0;
    if (!ReadU16Big(reader, length) || length < 2) return false;
    if (IsJpegFrameMarker(code)) {
      std::uint8_t precision = 0;
      std::uint16_t height = 0, width = 0;
      if (!reader.ReadU8(precision) || !ReadU16Big(reader, height) || !ReadU16Big(reader, width)) {
        return false;
      }
      size = {width, height};
      return true;
    }
    if (!Skip(reader, length - 2u)) return false;
  }
}

}  // namespace

bool ReadImageHeaderSize(ImageKind kind, std::span<const std::uint8_t> file, ImageSize& size) {
  size = {};
  ByteReader reader(file);
  bool read = false;
  switch (kind) {
    case ImageKind::kTarga: read = TargaSize(file, size); break;
    case ImageKind::kBitmap: read = BitmapSize(file, size); break;
    case ImageKind::kGif: read = GifSize(reader, size); break;
    case ImageKind::kPcx: read = PcxSize(file, size); break;
    case ImageKind::kPng: read = PngSize(reader, size); break;
    case ImageKind::kJpeg: read = JpegSize(reader, size); break;
  }
  if (!read) size = {};
  return read;
}

}  // namespace morvex

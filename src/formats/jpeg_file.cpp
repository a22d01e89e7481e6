/*
 * Finds a picture's size without decoding it: ReadJpegFrameSize goes from marker to marker with
 * NextMarker, skipping each segment by its length, until a frame header gives the sides. One
 * reader position carries the whole walk, and the size is written only when a frame is found.
 */
#include "formats/jpeg_file.h"

#include "bytes/little_endian.h"

namespace morvex {
namespace {

constexpr std::uint8_t kTemporary = 0x01;
constexpr std::uint8_t kFirstRestart = 0xD0;
constexpr std::uint8_t kLastRestart = 0xD7;

bool IsFrameMarker(std::uint8_t code) {
  // SOF0 to SOF15, less DHT (C4), JPG (C8) and DAC (CC).
  return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// These markers have no length after them, so the walk must not read one: the next marker's bytes
// would be taken for it.
bool IsStandalone(std::uint8_t code) { return code == kTemporary || (code >= kFirstRestart && code <= kLastRestart); }

bool NextMarker(ByteReader& reader, std::uint8_t& code) {
  for (;;) {
    std::uint8_t byte = 0;
    do {
      if (!reader.ReadU8(byte)) return false;
    } while (byte != kJpegMarker);
    // FF FF C0 gives C0, while the zero in FF 00 sends the outer loop searching again.
    do {
      if (!reader.ReadU8(byte)) return false;
    } while (byte == kJpegMarker);
    if (byte != 0) {
      code = byte;
      return true;
    }
  }
}

}  // namespace

bool LooksLikeJpeg(std::span<const std::uint8_t> file) {
  return file.size() >= 2 && file[0] == kJpegMarker && file[1] == kJpegStartOfImage;
}

JpegFrameResult ReadJpegFrameSize(std::span<const std::uint8_t> file, ImageSize& size) {
  if (!LooksLikeJpeg(file)) return file.size() < 2 ? JpegFrameResult::kCutShort : JpegFrameResult::kBroken;
  ByteReader reader(file);
  if (!reader.Seek(2)) return JpegFrameResult::kCutShort;
  for (;;) {
    std::uint8_t code = 0;
    if (!NextMarker(reader, code)) return JpegFrameResult::kCutShort;
    if (IsStandalone(code)) continue;
    if (code == kJpegStartOfImage || code == kJpegEndOfImage || code == kJpegStartOfScan) {
      return JpegFrameResult::kBroken;
    }
    std::uint16_t length = 0;
    if (!reader.ReadU16Big(length)) return JpegFrameResult::kCutShort;
    // A length of 0 or 1 would make length - 2u below wrap round to a huge skip.
    if (length < 2) return JpegFrameResult::kBroken;
    if (IsFrameMarker(code)) {
      std::uint8_t precision = 0;
      std::uint16_t height = 0, width = 0;
      // The height is stored before the width.
      if (!reader.ReadU8(precision) || !reader.ReadU16Big(height) || !reader.ReadU16Big(width)) {
        return JpegFrameResult::kCutShort;
      }
      size = {width, height};
      return JpegFrameResult::kFound;
    }
    if (!reader.Skip(length - 2u)) return JpegFrameResult::kCutShort;
  }
}

}  // namespace morvex

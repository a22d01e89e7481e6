/*
 * Builds small image files byte by byte and checks the size ReadImageHeaderSize takes from their
 * headers. One helper for each format lays out the fields up to the sides and little more, and GIF
 * and JPEG files are joined from blocks and segments so that the walk over them is tested too. A
 * single table holds the cases, and one loop checks the verdict and both sides of each.
 */
#include "image/image_header_size.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "support/byte_pieces.h"

namespace morvex {
namespace {

using testing::Be16;
using testing::Be32;
using testing::Bytes;
using testing::Le16;
using testing::Le32;
using testing::operator+;

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }
Bytes Zeros(std::size_t count) { return Bytes(count, 0); }
// Keeps the first `size` bytes. The cases choose it to end inside a field: a TGA's height is at
// bytes 14 and 15, so 15 leaves half of it.
Bytes Cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

Bytes Targa(unsigned width, unsigned height) { return Zeros(12) + Le16(width) + Le16(height) + Bytes{24, 0}; }

// The sides start at byte 18, as 16-bit numbers in the 12-byte core header and as 32-bit ones
// otherwise. A negative height, which means top row first, is stored in two's complement: -32
// becomes 0xFFFFFFE0 and must be read as 32. The file ends after 30 bytes at most, even where
// `headerSize` says 124.
Bytes Bitmap(std::uint32_t headerSize, std::int32_t width, std::int32_t height) {
  const auto w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
  const Bytes sides = headerSize == 12 ? Le16(w) + Le16(h) : Le32(w) + Le32(h);
  return Text("BM") + Zeros(12) + Le32(headerSize) + sides + Le16(1) + Le16(24);
}

// The window's edges are inclusive, so a side is last - first + 1: 0 to 63 is 64, 10 to 10 is 1,
// and 0 to 65535 is 65536, which no longer fits 16 bits.
Bytes Pcx(unsigned left, unsigned top, unsigned right, unsigned bottom) {
  return Bytes{0x0A, 5, 1, 8} + Le16(left) + Le16(top) + Le16(right) + Le16(bottom) + Zeros(116);
}

// `type` names the first chunk, so that a file can open with something other than IHDR. The width
// is at byte 16 and the height at 20; the chunk's checksum is left out.
Bytes Png(std::string_view type, std::uint32_t width, std::uint32_t height) {
  return Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'} + Be32(13) + Text(type) + Be32(width) + Be32(height) +
         Bytes{8, 2, 0, 0, 0};
}

// A GIF with a global colour table of two entries and the given blocks.
Bytes Gif(unsigned width, unsigned height, const Bytes& blocks) {
  // The flag byte 0x80 announces the table, whose two entries are the 6 zeros, so `blocks` start
  // at byte 19. Cutting the comment case at 24 therefore leaves 2 of the 5 bytes its first
  // sub-block promises.
  return Text("GIF89a") + Le16(width) + Le16(height) + Bytes{0x80, 0, 0} + Zeros(6) + blocks;
}
// Bit 0x80 of `flags` adds a local table of two entries, which must be stepped over to reach the
// image data. The data stay the same few bytes whatever sides are claimed.
Bytes GifImage(unsigned width, unsigned height, std::uint8_t flags = 0) {
  Bytes image = Bytes{0x2C} + Le16(0) + Le16(0) + Le16(width) + Le16(height) + Bytes{flags};
  if (flags & 0x80) image = image + Zeros(6);
  return image + Bytes{2, 3, 0x44, 0x01, 0x00, 0};
}
// Two sub-blocks before the closing zero, so a walk that skips just one lands in the middle of the
// comment.
const Bytes kGifComment = Bytes{0x21, 0xFE, 5} + Text("hello") + Bytes{3} + Text("abc") + Bytes{0};
const Bytes kGifTrailer = {0x3B};

// The length counts its own two bytes but not the marker: a payload of 9 bytes is written as 11.
Bytes JpegSegment(std::uint8_t code, const Bytes& payload) {
  return Bytes{0xFF, code} + Be16(static_cast<unsigned>(payload.size() + 2)) + payload;
}
// The height comes before the width. After the start marker the height ends at byte 9, so the case
// cut there has no width at all.
Bytes JpegFrame(std::uint8_t code, unsigned width, unsigned height) {
  return JpegSegment(code, Bytes{8} + Be16(height) + Be16(width) + Bytes{1, 1, 0x11, 0});
}
const Bytes kJpegStart = {0xFF, 0xD8};
const Bytes kJpegApp0 = JpegSegment(0xE0, Text("JFIF") + Zeros(10));
const Bytes kJpegScan = JpegSegment(0xDA, Bytes{1, 1, 0, 0, 63, 0});

TEST(ReadImageHeaderSize, ReadsTheClaimedSizeOfEveryFormat) {
  struct Case {
    const char* name;
    ImageKind kind;
    Bytes file;
    bool read;
    // 32 bits unsigned, as a BMP height of -2^31 has the magnitude 0x80000000, one more than a
    // signed number holds.
    std::uint32_t width, height;
  };
  const Case cases[] = {
      {"TGA", ImageKind::kTarga, Targa(640, 480), true, 640, 480},
      {"TGA of the largest sides", ImageKind::kTarga, Targa(65535, 65535), true, 65535, 65535},
      {"TGA cut inside its height", ImageKind::kTarga, Cut(Targa(640, 480), 15), false, 0, 0},

      {"BMP info header", ImageKind::kBitmap, Bitmap(40, 64, 32), true, 64, 32},
      {"BMP stored top row first", ImageKind::kBitmap, Bitmap(40, 64, -32), true, 64, 32},
      {"BMP height of -2^31", ImageKind::kBitmap, Bitmap(40, 2, INT32_MIN), true, 2, 0x80000000u},
      {"BMP V5 header", ImageKind::kBitmap, Bitmap(124, 100000, 100000), true, 100000, 100000},
      {"BMP core header", ImageKind::kBitmap, Bitmap(12, 300, 200), true, 300, 200},
      {"BMP header of unknown size", ImageKind::kBitmap, Bitmap(20, 64, 32), false, 0, 0},
      {"BMP of another signature", ImageKind::kBitmap, Text("BA") + Cut(Bitmap(40, 64, 32), 24), false, 0, 0},
      {"BMP cut inside its height", ImageKind::kBitmap, Cut(Bitmap(40, 64, 32), 25), false, 0, 0},

      {"PCX", ImageKind::kPcx, Pcx(0, 0, 63, 31), true, 64, 32},
      {"PCX with a window off the origin", ImageKind::kPcx, Pcx(10, 20, 10, 20), true, 1, 1},
      {"PCX of the largest window", ImageKind::kPcx, Pcx(0, 0, 65535, 65535), true, 65536, 65536},
      {"PCX whose window is reversed", ImageKind::kPcx, Pcx(5, 0, 4, 10), false, 0, 0},
      {"PCX cut inside its window", ImageKind::kPcx, Cut(Pcx(0, 0, 63, 31), 11), false, 0, 0},

      {"PNG", ImageKind::kPng, Png("IHDR", 256, 128), true, 256, 128},
      {"PNG of 2^31 - 1 sides", ImageKind::kPng, Png("IHDR", 0x7FFFFFFF, 0x7FFFFFFF), true, 0x7FFFFFFF, 0x7FFFFFFF},
      {"PNG whose first chunk is no header", ImageKind::kPng, Png("tEXt", 256, 128), false, 0, 0},
      {"PNG cut inside its height", ImageKind::kPng, Cut(Png("IHDR", 256, 128), 23), false, 0, 0},

      {"GIF of one image", ImageKind::kGif, Gif(32, 16, GifImage(32, 16) + kGifTrailer), true, 32, 16},
      {"GIF screen larger than its image", ImageKind::kGif, Gif(16384, 16384, GifImage(2, 2) + kGifTrailer), true,
       16384, 16384},
      {"GIF image larger than its screen", ImageKind::kGif, Gif(2, 2, GifImage(16384, 16384) + kGifTrailer), true,
       16384, 16384},
      {"GIF whose second image is the largest, after extensions and a local table", ImageKind::kGif,
       Gif(8, 8, kGifComment + GifImage(4, 4, 0x80) + kGifComment + GifImage(9000, 9000) + kGifTrailer), true, 9000,
       9000},
      {"GIF whose largest image follows a bare trailer byte", ImageKind::kGif,
       Gif(8, 8, GifImage(4, 4) + kGifTrailer + GifImage(9000, 9000)), true, 8, 8},
      {"GIF ending inside a sub-block", ImageKind::kGif, Cut(Gif(8, 8, kGifComment), 24), true, 8, 8},
      {"GIF with a byte that starts no block", ImageKind::kGif, Gif(8, 8, GifImage(4, 4) + Bytes{0x00}), false, 0, 0},
      {"GIF cut inside its screen", ImageKind::kGif, Cut(Gif(8, 8, {}), 9), false, 0, 0},

      {"JPEG baseline", ImageKind::kJpeg, kJpegStart + kJpegApp0 + JpegFrame(0xC0, 640, 480) + kJpegScan, true, 640,
       480},
      {"JPEG progressive after fill bytes and junk", ImageKind::kJpeg,
       kJpegStart + kJpegApp0 + Bytes{0x12, 0x34, 0xFF, 0x00, 0xFF, 0xFF} + JpegFrame(0xC2, 65535, 65535), true, 65535,
       65535},
      {"JPEG whose table segment holds a frame marker's code", ImageKind::kJpeg,
       kJpegStart + JpegSegment(0xC4, Bytes{0xFF, 0xC0, 0, 11, 8, 0, 1, 0, 1}) + JpegFrame(0xC1, 30, 20), true, 30, 20},
      {"JPEG with a scan before any frame", ImageKind::kJpeg, kJpegStart + kJpegApp0 + kJpegScan, false, 0, 0},
      {"JPEG whose segment runs past the end", ImageKind::kJpeg, Cut(kJpegStart + JpegSegment(0xE1, Zeros(4)), 6),
       false, 0, 0},
      {"JPEG with a segment length below 2", ImageKind::kJpeg, kJpegStart + Bytes{0xFF, 0xE0, 0, 1}, false, 0, 0},
      {"JPEG cut inside its frame header", ImageKind::kJpeg, Cut(kJpegStart + JpegFrame(0xC0, 640, 480), 9), false, 0,
       0},
      {"JPEG without its start marker", ImageKind::kJpeg, JpegFrame(0xC0, 640, 480), false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from 7 x 7 so that a refusal has to set both sides to 0; a size left untouched would
    // show.
    ImageSize size{7, 7};
    EXPECT_EQ(ReadImageHeaderSize(c.kind, c.file, size), c.read);
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.height, c.height);
  }
}

}  // namespace
}  // namespace morvex

/*
 * Recognises a PNG and reads its header in two ways. ParsePngHeader takes the header chunk's data
 * alone and checks the fields against each other, while ReadPngHeaderSize starts from the whole
 * file and stops after the sides, without judging them.
 */
#include "formats/png_file.h"

#include <algorithm>

#include "bytes/little_endian.h"

namespace morvex {
namespace {

// The PNG library's default limit on either side.
constexpr std::uint32_t kMaxSide = 1000000;

bool ValidDepth(PngColor color, std::uint8_t depth) {
  switch (color) {
    case PngColor::kGrey: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case PngColor::kIndexed: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case PngColor::kRgb:
    case PngColor::kGreyAlpha:
    case PngColor::kRgba: return depth == 8 || depth == 16;
  }
  return false;
}

}  // namespace

// An indexed pixel is one palette index, hence one channel; RGBA at depth 16 makes 64 bits a
// pixel.
unsigned PngHeader::Channels() const {
  switch (color) {
    case PngColor::kGrey:
    case PngColor::kIndexed: return 1;
    case PngColor::kGreyAlpha: return 2;
    case PngColor::kRgb: return 3;
    case PngColor::kRgba: return 4;
  }
  return 1;
}

bool LooksLikePng(std::span<const std::uint8_t> file) {
  // The size is compared first, so that std::equal does not read past a shorter file.
  return file.size() >= kPngSignature.size() && std::equal(kPngSignature.begin(), kPngSignature.end(), file.begin());
}

bool ParsePngHeader(std::span<const std::uint8_t> data, PngHeader& header) {
  ByteReader reader(data);
  std::uint8_t color = 0, compression = 0, filter = 0, interlace = 0;
  if (data.size() != kPngHeaderLength || !reader.ReadU32Big(header.width) || !reader.ReadU32Big(header.height) ||
      !reader.ReadU8(header.depth) || !reader.ReadU8(color) || !reader.ReadU8(compression) || !reader.ReadU8(filter) ||
      !reader.ReadU8(interlace)) {
    return false;
  }
  // Checked before the cast, so that the header's colour is always one of the named types and the
  // switches on it have a case for it.
  if (color != 0 && color != 2 && color != 3 && color != 4 && color != 6) return false;
  header.color = static_cast<PngColor>(color);
  header.interlaced = interlace == 1;
  // The header is already filled in by now, so its fields mean something only when this returns
  // true.
  return header.width != 0 && header.width <= kMaxSide && header.height != 0 && header.height <= kMaxSide &&
         ValidDepth(header.color, header.depth) && compression == 0 && filter == 0 && interlace <= 1;
}

bool ReadPngHeaderSize(std::span<const std::uint8_t> file, ImageSize& size) {
  ByteReader reader(file);
  std::uint32_t length = 0, type = 0, width = 0, height = 0;
  // The chunk's length is read to reach the type behind it.
  if (!LooksLikePng(file) || !reader.Seek(kPngSignature.size()) || !reader.ReadU32Big(length) ||
      !reader.ReadU32Big(type) || type != kPngHeaderTag || !reader.ReadU32Big(width) || !reader.ReadU32Big(height)) {
    return false;
  }
  size = {width, height};
  return true;
}

}  // namespace morvex

#include "formats/pcx_file.h"

#include <algorithm>

#include "bytes/little_endian.h"

namespace morvex {
namespace {

constexpr std::size_t kColorsOffset = 16;
constexpr std::size_t kPlanesOffset = 65;

constexpr std::uint8_t kRunFlags = 0xC0;
constexpr std::uint8_t kRunCountMask = 0x3F;
constexpr std::size_t kWrappedRun = 256;

bool IsPlaneDepth(std::uint8_t bits) { return bits == 1 || bits == 8; }

}  // namespace

bool LooksLikePcx(std::span<const std::uint8_t> file) {
  return file.size() >= 4 && file[0] == kPcxMaker && file[1] <= kPcxLastVersion && file[2] <= kPcxRunLength &&
         IsPlaneDepth(file[3]);
}

bool ReadPcxHeader(std::span<const std::uint8_t> file, PcxHeader& header) {
  ByteReader reader(file);
  std::uint8_t maker = 0;
  if (file.size() < kPcxHeaderSize || !reader.ReadU8(maker) || maker != kPcxMaker || !reader.ReadU8(header.version) ||
      !reader.ReadU8(header.encoding) || !reader.ReadU8(header.bitsPerPixel) || !reader.ReadU16(header.left) ||
      !reader.ReadU16(header.top) || !reader.ReadU16(header.right) || !reader.ReadU16(header.bottom) ||
      !reader.Seek(kColorsOffset) || !reader.ReadBytes(header.colors) || !reader.Seek(kPlanesOffset) ||
      !reader.ReadU8(header.planes) || !reader.ReadU16(header.bytesPerLine)) {
    return false;
  }
  return header.left <= header.right && header.top <= header.bottom;
}

std::optional<std::span<const std::uint8_t>> PcxTrailingPalette(std::span<const std::uint8_t> file) {
  if (file.size() < kPcxHeaderSize + kPcxTrailingPaletteSize) return std::nullopt;
  const std::span<const std::uint8_t> tail = file.last(kPcxTrailingPaletteSize);
  if (tail[0] != kPcxPaletteMarker) return std::nullopt;
  return tail.subspan(1);
}

bool PcxRunLengthReader::Fill(std::span<std::uint8_t> line) {
  const std::uint8_t* in = data_.data() + position_;
  const std::uint8_t* const inEnd = data_.data() + data_.size();
  std::uint8_t* out = line.data();
  std::uint8_t* const end = out + line.size();
  while (out != end) {
    if (in == inEnd) return false;
    std::uint8_t value = *in++;
    if ((value & kRunFlags) != kRunFlags) {
      *out++ = value;
      continue;
    }
    const std::size_t count = (value & kRunCountMask) == 0 ? kWrappedRun : value & kRunCountMask;
    if (in == inEnd) return false;
    value = *in++;
    out = std::fill_n(out, std::min(count, static_cast<std::size_t>(end - out)), value);
  }
  position_ = static_cast<std::size_t>(in - data_.data());
  return true;
}

}  // namespace morvex

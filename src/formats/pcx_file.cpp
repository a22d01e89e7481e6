#include "formats/pcx_file.h"

#include <algorithm>

#include "bytes/little_endian.h"

namespace morvex {
namespace {

constexpr std::size_t kColorsOffset = 16;
constexpr std::size_t kPlanesOffset = 65;

bool IsPlaneDepth(std::uint8_t bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8; }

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
  std::uint8_t* out = line.data();
  std::uint8_t* const end = out + line.size();
  const std::size_t carried = std::min(runLeft_, line.size());
  out = std::fill_n(out, carried, runValue_);
  runLeft_ -= carried;
  const std::uint8_t* in = data_.data() + position_;
  const std::uint8_t* const inEnd = data_.data() + data_.size();
  while (out != end) {
    if (in == inEnd) return false;
    const std::uint8_t code = *in++;
    if ((code & kPcxRunFlags) != kPcxRunFlags) {
      *out++ = code;
      continue;
    }
    if (in == inEnd) return false;
    const std::size_t count = code & kPcxRunCountMask;
    const std::size_t here = std::min(count, static_cast<std::size_t>(end - out));
    out = std::fill_n(out, here, *in);
    runLeft_ = count - here;
    runValue_ = *in++;
  }
  position_ = static_cast<std::size_t>(in - data_.data());
  return true;
}

}  // namespace morvex

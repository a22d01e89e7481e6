#include "formats/pcx_file.h"

#include <algorithm>
#include <bit>
#include <cstring>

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
  return file.size() >= kPcxHeaderSize && reader.ReadU8(maker) && maker == kPcxMaker && reader.ReadU8(header.version) &&
         reader.ReadU8(header.encoding) && reader.ReadU8(header.bitsPerPixel) && reader.ReadU16(header.left) &&
         reader.ReadU16(header.top) && reader.ReadU16(header.right) && reader.ReadU16(header.bottom) &&
         reader.Seek(kColorsOffset) && reader.ReadBytes(header.colors) && reader.Seek(kPlanesOffset) &&
         reader.ReadU8(header.planes) && reader.ReadU16(header.bytesPerLine);
}

std::optional<std::span<const std::uint8_t>> PcxTrailingPalette(std::span<const std::uint8_t> file) {
  if (file.size() < kPcxHeaderSize + kPcxTrailingPaletteSize) return std::nullopt;
  const std::span<const std::uint8_t> tail = file.last(kPcxTrailingPaletteSize);
  if (tail[0] != kPcxPaletteMarker) return std::nullopt;
  return tail.subspan(1);
}

PcxRunLengthReader::PcxRunLengthReader(std::span<const std::uint8_t> data, std::size_t lineBytes)
    : data_(data), lineBytes_(lineBytes), buffer_(lineBytes + kPcxRunCountMask + 1) {}

bool PcxRunLengthReader::Next(std::span<const std::uint8_t>& line) {
  std::uint8_t* out = buffer_.data();
  std::uint8_t* const end = out + lineBytes_;
  const std::size_t carried = std::min(runLeft_, lineBytes_);
  out = std::fill_n(out, carried, runValue_);
  runLeft_ -= carried;
  const std::uint8_t* in = data_.data() + position_;
  const std::uint8_t* const inEnd = data_.data() + data_.size();
  std::uint8_t value = runValue_;
  // Eight bytes are looked at together: the literal bytes before the first run
  // code among them are copied at once, and a run is written whole into the
  // room past the line. The bytes of a picture's codes are all but random, and
  // a branch on each would mostly be guessed wrong.
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  while (out < end) {
    if (inEnd - in < 8) {
      if (in == inEnd) return false;
      const std::uint8_t code = *in++;
      if ((code & kPcxRunFlags) != kPcxRunFlags) {
        value = code;
        *out++ = code;
        continue;
      }
      if (in == inEnd) return false;
      value = *in++;
      std::memset(out, value, kPcxRunCountMask + 1);
      out += code & kPcxRunCountMask;
      continue;
    }
    std::uint64_t word;
    std::memcpy(&word, in, sizeof word);
    // Bit 7 of each byte whose two high bits are set.
    const std::uint64_t runs = word & (word << 1) & kHighBits;
    const auto literals = std::min<std::size_t>(runs == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(runs)) / 8,
                                                static_cast<std::size_t>(end - out));
    std::memcpy(out, in, sizeof word);
    out += literals;
    in += literals;
    if (literals != 0) value = in[-1];
    if (runs == 0 || out == end || inEnd - in < 2) continue;
    value = in[1];
    std::memset(out, value, kPcxRunCountMask + 1);
    out += in[0] & kPcxRunCountMask;
    in += 2;
  }
  runLeft_ += static_cast<std::size_t>(out - end);  // a carried run left over, or a new one past the end
  runValue_ = value;
  position_ = static_cast<std::size_t>(in - data_.data());
  line = std::span<const std::uint8_t>(buffer_.data(), lineBytes_);
  return true;
}

}  // namespace morvex

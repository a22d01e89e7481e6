/*
 * Builds a PNG file in memory from raw pixel rows. EncodePng checks the sides and the row data,
 * then Encode puts a filter byte before each row, compresses the result as one zlib stream and
 * frames it with PutChunk behind the signature. Encode relies on those checks: its row slices and
 * size products are not tested again. Running out of memory inside it surfaces as an empty result.
 */
#include "image/png_encoder.h"

#include <libdeflate.h>

#include <array>
#include <memory>
#include <new>

namespace morvex {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr std::uint32_t kMaxSide = 0x7FFFFFFF;
constexpr std::uint8_t kDepth = 8;
constexpr std::uint8_t kRgbColor = 2;
constexpr std::uint8_t kRgbaColor = 6;
constexpr std::uint8_t kNoFilter = 0;
// libdeflate's level 6 packs about as well as zlib's default, several times faster.
constexpr int kCompressionLevel = 6;

void PutU32Big(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Length, type, data and the CRC of type and data.
void PutChunk(std::vector<std::uint8_t>& out, const char (&type)[5], std::span<const std::uint8_t> data) {
  PutU32Big(out, static_cast<std::uint32_t>(data.size()));
  // Kept as an offset, since the inserts below may reallocate the buffer and would leave a pointer
  // dangling.
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutU32Big(out, libdeflate_crc32(0, out.data() + typeAt, 4 + data.size()));
}

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

std::vector<std::uint8_t> Encode(std::uint32_t width, std::uint32_t height, PngSamples samples,
                                 std::span<const std::uint8_t> rows) {
  const std::size_t bytesPerPixel = samples == PngSamples::kRgba ? 4 : 3;
  const std::size_t rowBytes = std::size_t{width} * bytesPerPixel;
  // The filter byte before each row.
  std::vector<std::uint8_t> filtered;
  filtered.reserve(height * (rowBytes + 1));
  for (std::size_t y = 0; y < height; ++y) {
    filtered.push_back(kNoFilter);
    const auto row = rows.subspan(y * rowBytes, rowBytes);
    filtered.insert(filtered.end(), row.begin(), row.end());
  }
  const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
      libdeflate_alloc_compressor(kCompressionLevel));
  if (compressor == nullptr) throw std::bad_alloc();
  std::vector<std::uint8_t> compressed(libdeflate_zlib_compress_bound(compressor.get(), filtered.size()));
  const std::size_t length = libdeflate_zlib_compress(compressor.get(), filtered.data(), filtered.size(),
                                                      compressed.data(), compressed.size());
  // libdeflate returns 0 when the output does not fit. The upper limit is the format's cap on a
  // chunk's length, which also keeps PutChunk's 32-bit cast exact.
  if (length == 0 || length > kMaxSide) return {};
  compressed.resize(length);
  // Frees the uncompressed copy before the output buffer is allocated, which lowers the peak
  // memory.
  filtered = {};

  std::vector<std::uint8_t> header;
  PutU32Big(header, width);
  PutU32Big(header, height);
  header.insert(header.end(), {kDepth, samples == PngSamples::kRgba ? kRgbaColor : kRgbColor, 0, 0, 0});
  std::vector<std::uint8_t> out(kSignature.begin(), kSignature.end());
  // Each of the three chunks adds 12 bytes around its data: 4 of length, 4 of type and 4 of CRC.
  out.reserve(out.size() + 3 * 12 + header.size() + compressed.size());
  PutChunk(out, "IHDR", header);
  PutChunk(out, "IDAT", compressed);
  PutChunk(out, "IEND", {});
  return out;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(std::uint32_t width, std::uint32_t height, PngSamples samples,
                                    std::span<const std::uint8_t> rows) {
  const std::uint64_t bytesPerPixel = samples == PngSamples::kRgba ? 4 : 3;
  // The divisions come first so that the product cannot overflow once it is reached; the product
  // then catches the remainder they drop. For 2 by 2 RGB, 14 bytes pass the divisions (14 / 3 / 2
  // = 2) but fail against 12.
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
      rows.size() / bytesPerPixel / width != height || rows.size() != std::uint64_t{width} * height * bytesPerPixel) {
    return {};
  }
  try {
    return Encode(width, height, samples, rows);
  } catch (const std::bad_alloc&) {
    return {};
  }
}

}  // namespace morvex

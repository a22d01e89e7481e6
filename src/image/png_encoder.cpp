#include "image/png_encoder.h"

#include <libdeflate.h>

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>

#include "bytes/little_endian.h"

namespace morvex {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint32_t kLargestSide = 0x7FFFFFFF;  // PNG's limit on a side
constexpr std::size_t kBytesPerPixel = 4;
constexpr std::uint8_t kBitDepth = 8;
constexpr std::uint8_t kColorTypeRgba = 6;
constexpr std::uint8_t kColorTypePalette = 3;
constexpr std::uint8_t kFilterNone = 0;
// Speed matters more than the last few per cent: a page holds thousands of
// these, and `bench preview` writes its page of 2,000 textures about twice as
// fast at level 1 as at level 6, for 3 % more bytes.
constexpr int kCompressionLevel = 1;

struct CompressorDeleter {
  void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// Length, type, data and the CRC of type and data.
void AppendChunk(std::vector<std::uint8_t>& out, std::string_view type, std::span<const std::uint8_t> data) {
  ByteWriter(out).WriteU32Big(static_cast<std::uint32_t>(data.size()));
  const std::size_t typeStart = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  ByteWriter(out).WriteU32Big(libdeflate_crc32(0, out.data() + typeStart, out.size() - typeStart));
}

// The file of rows of `rowBytes` bytes, each filtered with type 0, after the
// header's colour type and the chunks that come before the data.
std::vector<std::uint8_t> Encode(
    std::uint32_t width, std::uint32_t height, std::size_t bytesPerPixel, std::uint8_t colorType,
    std::span<const std::uint8_t> pixels,
    const std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>>& chunks) {
  if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide) return {};
  const std::size_t rowBytes = std::size_t{width} * bytesPerPixel;
  if (rowBytes / bytesPerPixel != width || pixels.size() / rowBytes != height || pixels.size() % rowBytes != 0) {
    return {};
  }

  // Each row is preceded by its filter type.
  std::vector<std::uint8_t> filtered;
  filtered.reserve(pixels.size() + height);
  for (std::size_t row = 0; row < height; ++row) {
    filtered.push_back(kFilterNone);
    const auto line = pixels.subspan(row * rowBytes, rowBytes);
    filtered.insert(filtered.end(), line.begin(), line.end());
  }

  const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
      libdeflate_alloc_compressor(kCompressionLevel));
  if (!compressor) return {};
  std::vector<std::uint8_t> compressed(libdeflate_zlib_compress_bound(compressor.get(), filtered.size()));
  const std::size_t compressedSize = libdeflate_zlib_compress(compressor.get(), filtered.data(), filtered.size(),
                                                              compressed.data(), compressed.size());
  filtered = std::vector<std::uint8_t>();
  if (compressedSize == 0 || compressedSize > kLargestSide) return {};
  compressed.resize(compressedSize);

  std::vector<std::uint8_t> header;
  ByteWriter(header).WriteU32Big(width);
  ByteWriter(header).WriteU32Big(height);
  header.insert(header.end(), {kBitDepth, colorType, 0, 0, 0});  // deflate, adaptive filters, no interlace

  std::vector<std::uint8_t> png(kSignature.begin(), kSignature.end());
  AppendChunk(png, "IHDR", header);
  for (const auto& [type, data] : chunks) AppendChunk(png, type, data);
  AppendChunk(png, "IDAT", compressed);
  AppendChunk(png, "IEND", {});
  return png;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) {
  return Encode(width, height, kBytesPerPixel, kColorTypeRgba, rgba, {});
}

std::vector<std::uint8_t> EncodePalettePng(std::uint32_t width, std::uint32_t height,
                                           std::span<const std::uint8_t> indices, std::span<const std::uint8_t> colors,
                                           std::span<const std::uint8_t> alphas) {
  constexpr std::size_t kLargestPalette = 256;
  if (colors.empty() || colors.size() % 3 != 0 || colors.size() / 3 > kLargestPalette ||
      alphas.size() > colors.size() / 3) {
    return {};
  }
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> chunks{{"PLTE", colors}};
  if (!alphas.empty()) chunks.emplace_back("tRNS", alphas);
  return Encode(width, height, 1, kColorTypePalette, indices, chunks);
}

}  // namespace morvex

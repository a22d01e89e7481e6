#include "image/pcx_decoder.h"

#include <algorithm>
#include <array>
#include <vector>

#include "bytes/little_endian.h"
#include "formats/pcx_file.h"
#include "image/pixel_array.h"

namespace morvex {
namespace {

constexpr std::uint32_t kOpaque = 0xFF000000;

bool SignatureFits(const PcxHeader& header) {
  return header.version <= kPcxLastVersion && header.encoding <= kPcxRunLength &&
         (header.bitsPerPixel == 1 || header.bitsPerPixel == 8);
}

// Each plane's line must hold the row, an 8-bit picture must have room for its
// palette, and unencoded lines must all be in the file; run-length lines are
// found whole or not as they are decoded.
bool HeaderFitsFile(std::span<const std::uint8_t> bytes, const PcxHeader& header) {
  const ImageSize size = header.Size();
  if (std::uint64_t{header.bytesPerLine} * 8 < std::uint64_t{size.width} * header.bitsPerPixel) return false;
  if (header.HasTrailingPalette() && bytes.size() < kPcxTrailingPaletteSize) return false;
  return header.encoding == kPcxRunLength ||
         std::uint64_t{size.height} * header.LineBytes() <= bytes.size() - kPcxHeaderSize;
}

std::uint32_t Rgb(const std::uint8_t* rgb) {
  return kOpaque | std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2];
}

// Scan lines one after another. A run-length line ends where its bytes are
// complete, cutting a run that reaches past it; a file that ends before the last
// line is complete is refused. An unencoded 1- or 4-plane line is followed by a
// gap one byte shorter than the line, which the library's reader steps over;
// 3-plane lines follow each other; what lies past the file's end reads as zeros.
class LineReader {
 public:
  LineReader(std::span<const std::uint8_t> bytes, const PcxHeader& header, std::size_t lineBytes)
      : bytes_(bytes),
        runs_(bytes.subspan(kPcxHeaderSize)),
        runLength_(header.encoding == kPcxRunLength),
        gap_(header.planes != 3),
        line_(lineBytes) {}

  [[nodiscard]] bool Next(std::span<const std::uint8_t>& line) {
    line = line_;
    if (runLength_) return runs_.Fill(line_);
    const std::size_t length = line_.size();
    const bool whole = position_ <= bytes_.size() && length <= bytes_.size() - position_;
    const std::span<const std::uint8_t> stored = BytesOrZeros(bytes_, position_, length, line_);
    if (stored.data() != line_.data()) std::copy(stored.begin(), stored.end(), line_.begin());
    Advance(length);
    if (gap_) Advance(whole ? length - 1 : length);
    return true;
  }

 private:
  void Advance(std::size_t count) { position_ = std::min(bytes_.size(), position_ + std::min(count, bytes_.size())); }

  std::span<const std::uint8_t> bytes_;
  PcxRunLengthReader runs_;
  bool runLength_;
  bool gap_;
  std::vector<std::uint8_t> line_;
  std::size_t position_ = kPcxHeaderSize;
};

std::array<std::uint32_t, 256> Colors(std::span<const std::uint8_t> bytes, const PcxHeader& header) {
  std::array<std::uint32_t, 256> colors{};
  if (header.planes == 1 && header.bitsPerPixel == 1) {
    colors[0] = kOpaque;
    colors[1] = 0xFFFFFFFF;
  } else if (header.planes == 4) {
    for (std::size_t i = 0; i < 16; ++i) colors[i] = Rgb(&header.colors[3 * i]);
  } else if (header.planes == 1) {
    const auto palette = PcxTrailingPalette(bytes);
    for (std::uint32_t i = 0; i < colors.size(); ++i)
      colors[i] = palette ? Rgb(&(*palette)[3 * i]) : kOpaque | i * 0x010101;
  }
  return colors;
}

void PlaceRow(std::span<const std::uint8_t> line, const PcxHeader& header, const std::array<std::uint32_t, 256>& colors,
              std::uint32_t* row, std::size_t width) {
  const std::size_t planeBytes = header.bytesPerLine;
  if (header.planes == 3) {
    for (std::size_t x = 0; x < width; ++x) {
      row[x] =
          kOpaque | std::uint32_t{line[x]} << 16 | std::uint32_t{line[planeBytes + x]} << 8 | line[2 * planeBytes + x];
    }
  } else if (header.planes == 4) {
    // Pixels come in pairs; an odd row's last pixel is never written and keeps
    // colour 0.
    for (std::size_t x = 0; x < width / 2 * 2; ++x) {
      std::size_t index = 0;
      for (std::size_t plane = 0; plane < 4; ++plane) {
        if ((line[x / 8 + plane * planeBytes] & (0x80u >> (x & 7))) != 0) index |= std::size_t{1} << plane;
      }
      row[x] = colors[index];
    }
    if (width % 2 != 0) row[width - 1] = colors[0];
  } else if (header.bitsPerPixel == 1) {
    for (std::size_t x = 0; x < width; ++x) row[x] = colors[(line[x / 8] >> (7 - (x & 7))) & 1u];
  } else {
    for (std::size_t x = 0; x < width; ++x) row[x] = colors[line[x]];
  }
}

bool IsSupportedLayout(const PcxHeader& header) {
  return (header.planes == 1 && (header.bitsPerPixel == 1 || header.bitsPerPixel == 8)) ||
         (header.planes == 4 && header.bitsPerPixel == 1) || (header.planes == 3 && header.bitsPerPixel == 8);
}

}  // namespace

DecodeResult DecodePcx(std::span<const std::uint8_t> bytes, PixelImage& image) {
  ReleaseImage(image);
  PcxHeader header;
  if (!ReadPcxHeader(bytes, header) || !SignatureFits(header)) return DecodeResult::kBadHeader;
  // The library refuses a window one pixel wide or high.
  if (header.left >= header.right || header.top >= header.bottom) return DecodeResult::kBadHeader;
  const ImageSize size = header.Size();
  if (size.Pixels() > kMaxPixels) return DecodeResult::kTooLarge;
  if (!IsSupportedLayout(header)) return DecodeResult::kUnsupported;
  if (!HeaderFitsFile(bytes, header)) return DecodeResult::kCutShort;

  try {
    const std::array<std::uint32_t, 256> colors = Colors(bytes, header);
    const DecodeResult sized = SizePixelArray(image, size.width, size.height);
    if (sized != DecodeResult::kDecoded) return sized;
    LineReader lines(bytes, header, std::size_t{header.bytesPerLine} * header.planes);
    const std::size_t width = size.width;
    // The first line is the top row.
    for (std::size_t y = size.height; y-- > 0;) {
      std::span<const std::uint8_t> line;
      if (!lines.Next(line)) {
        ReleaseImage(image);
        return DecodeResult::kCutShort;
      }
      PlaceRow(line, header, colors, &image.pixels[y * width], width);
    }
  } catch (const std::bad_alloc&) {
    ReleaseImage(image);
    return DecodeResult::kNoMemory;
  }
  return DecodeResult::kDecoded;
}

}  // namespace morvex

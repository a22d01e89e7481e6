#include "image/pcx_decoder.h"

#include <algorithm>
#include <array>
#include <vector>

#include "bytes/little_endian.h"
#include "image/image_header_size.h"
#include "image/pcx_header.h"
#include "image/pixel_array.h"

namespace morvex {
namespace {

constexpr std::uint8_t kManufacturer = 0x0A;
constexpr std::uint8_t kLastVersion = 5;
constexpr std::uint8_t kRunLengthEncoding = 1;
constexpr std::size_t kHeaderColorsOffset = 16;
constexpr std::size_t kPlanesOffset = 65;
constexpr std::uint8_t kPaletteMarker = 0x0C;
constexpr std::size_t kTrailingPaletteSize = 769;
constexpr std::uint8_t kRunFlags = 0xC0;
constexpr std::uint8_t kRunCountMask = 0x3F;
constexpr std::uint32_t kOpaque = 0xFF000000;

struct PcxHeader {
  std::uint8_t version = 0;
  std::uint8_t encoding = 0;
  std::uint8_t bitsPerPixel = 0;
  std::uint16_t left = 0, top = 0, right = 0, bottom = 0;
  std::uint8_t planes = 0;
  std::uint16_t bytesPerLine = 0;
};

bool ReadHeader(std::span<const std::uint8_t> bytes, PcxHeader& header) {
  ByteReader reader(bytes);
  std::uint8_t manufacturer = 0;
  return bytes.size() >= kPcxHeaderSize && reader.ReadU8(manufacturer) && manufacturer == kManufacturer &&
         reader.ReadU8(header.version) && reader.ReadU8(header.encoding) && reader.ReadU8(header.bitsPerPixel) &&
         reader.ReadU16(header.left) && reader.ReadU16(header.top) && reader.ReadU16(header.right) &&
         reader.ReadU16(header.bottom) && reader.Seek(kPlanesOffset) && reader.ReadU8(header.planes) &&
         reader.ReadU16(header.bytesPerLine);
}

bool SignatureFits(const PcxHeader& header) {
  return header.version <= kLastVersion && header.encoding <= kRunLengthEncoding &&
         (header.bitsPerPixel == 1 || header.bitsPerPixel == 8);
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
      : bytes_(bytes), runLength_(header.encoding == kRunLengthEncoding), gap_(header.planes != 3), line_(lineBytes) {}

  [[nodiscard]] bool Next(std::span<const std::uint8_t>& line) {
    line = line_;
    if (runLength_) return DecodeLine();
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

  bool DecodeLine() {
    const std::uint8_t* in = bytes_.data() + position_;
    const std::uint8_t* const inEnd = bytes_.data() + bytes_.size();
    std::uint8_t* out = line_.data();
    std::uint8_t* const end = out + line_.size();
    while (out != end) {
      if (in == inEnd) return false;
      std::uint8_t value = *in++;
      if ((value & kRunFlags) != kRunFlags) {
        *out++ = value;
        continue;
      }
      const std::size_t count = (value & kRunCountMask) == 0 ? 256 : value & kRunCountMask;
      if (in == inEnd) return false;
      value = *in++;
      out = std::fill_n(out, std::min(count, static_cast<std::size_t>(end - out)), value);
    }
    position_ = static_cast<std::size_t>(in - bytes_.data());
    return true;
  }

  std::span<const std::uint8_t> bytes_;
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
    for (std::size_t i = 0; i < 16; ++i) colors[i] = Rgb(&bytes[kHeaderColorsOffset + 3 * i]);
  } else if (header.planes == 1) {
    const std::size_t marker = bytes.size() - kTrailingPaletteSize;
    for (std::uint32_t i = 0; i < colors.size(); ++i) {
      colors[i] = bytes[marker] == kPaletteMarker ? Rgb(&bytes[marker + 1 + 3 * i]) : kOpaque | i * 0x010101;
    }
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
  if (!ReadHeader(bytes, header) || !SignatureFits(header)) return DecodeResult::kBadHeader;
  // The library refuses a window one pixel wide or high.
  if (header.left >= header.right || header.top >= header.bottom) return DecodeResult::kBadHeader;
  ImageSize size;
  if (!ReadImageHeaderSize(ImageKind::kPcx, bytes, size)) return DecodeResult::kBadHeader;
  if (size.Pixels() > kMaxPixels) return DecodeResult::kTooLarge;
  if (!IsSupportedLayout(header)) return DecodeResult::kUnsupported;
  if (!PcxHeaderFitsFile(bytes)) return DecodeResult::kCutShort;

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

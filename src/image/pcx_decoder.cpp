#include "image/pcx_decoder.h"

#include <algorithm>
#include <array>

#include "formats/pcx_file.h"
#include "image/pixel_array.h"

namespace morvex {
namespace {

constexpr std::uint32_t kOpaque = 0xFF000000;

using Colors = std::array<std::uint32_t, 256>;

std::uint32_t Rgb(const std::uint8_t* rgb) {
  return kOpaque | std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2];
}

// How the planes of a line make pixels.
enum class Layout {
  kMono,     // 1 bit, 1 plane: black and white
  kPlanar,   // 1 bit in each of 2, 3 or 4 planes: the header's colours
  kNibbles,  // 4 bits, 1 plane: the header's colours
  kIndexed,  // 8 bits, 1 plane: the 256 colours at the file's end
  kRgb,      // 8 bits in each of 3 planes: red, green, blue
};

// The pairings of depth and planes the format defines; CGA's 2-bit pixels
// and 8-bit pictures of four planes are not read.
DecodeResult LayoutOf(const PcxHeader& header, Layout& layout) {
  const unsigned bits = header.bitsPerPixel;
  const unsigned planes = header.planes;
  if (bits == 1 && planes == 1) {
    layout = Layout::kMono;
  } else if (bits == 1 && planes >= 2 && planes <= 4) {
    layout = Layout::kPlanar;
  } else if (bits == 4 && planes == 1) {
    layout = Layout::kNibbles;
  } else if (bits == 8 && planes == 1) {
    layout = Layout::kIndexed;
  } else if (bits == 8 && planes == 3) {
    layout = Layout::kRgb;
  } else if ((bits == 2 && planes == 1) || (bits == 8 && planes == 4)) {
    return DecodeResult::kUnsupported;
  } else {
    return DecodeResult::kBadHeader;
  }
  return DecodeResult::kDecoded;
}

Colors ColorsOf(const PcxHeader& header, Layout layout, std::span<const std::uint8_t> trailing) {
  Colors colors;
  colors.fill(kOpaque);
  if (layout == Layout::kMono) {
    colors[1] = 0xFFFFFFFF;
  } else if (layout == Layout::kIndexed) {
    for (std::size_t i = 0; i < colors.size(); ++i) colors[i] = Rgb(&trailing[3 * i]);
  } else if (layout != Layout::kRgb) {
    for (std::size_t i = 0; i < 16; ++i) colors[i] = Rgb(&header.colors[3 * i]);
  }
  return colors;
}

void PlaceRow(const std::uint8_t* line, const PcxHeader& header, Layout layout, const Colors& colors,
              std::uint32_t* row, std::size_t width) {
  const std::size_t planeBytes = header.bytesPerLine;
  switch (layout) {
    case Layout::kRgb: {
      const std::uint8_t* red = line;
      const std::uint8_t* green = line + planeBytes;
      const std::uint8_t* blue = line + 2 * planeBytes;
      for (std::size_t x = 0; x < width; ++x) {
        row[x] = kOpaque | std::uint32_t{red[x]} << 16 | std::uint32_t{green[x]} << 8 | blue[x];
      }
      break;
    }
    case Layout::kPlanar:
      for (std::size_t x = 0; x < width; ++x) {
        std::size_t index = 0;
        for (std::size_t plane = 0; plane < header.planes; ++plane) {
          index |= std::size_t{(line[plane * planeBytes + x / 8] >> (7 - (x & 7))) & 1u} << plane;
        }
        row[x] = colors[index];
      }
      break;
    case Layout::kNibbles:
      for (std::size_t x = 0; x < width; ++x) row[x] = colors[(line[x / 2] >> ((x & 1) != 0 ? 0 : 4)) & 0xFu];
      break;
    case Layout::kMono:
      for (std::size_t x = 0; x < width; ++x) row[x] = colors[(line[x / 8] >> (7 - (x & 7))) & 1u];
      break;
    case Layout::kIndexed:
      for (std::size_t x = 0; x < width; ++x) row[x] = colors[line[x]];
      break;
  }
}

}  // namespace

DecodeResult DecodePcx(std::span<const std::uint8_t> bytes, PixelImage& image) {
  ReleaseImage(image);
  PcxHeader header;
  if (bytes.size() < kPcxHeaderSize) return DecodeResult::kCutShort;
  if (!ReadPcxHeader(bytes, header) || !header.HasWindow() || header.version > kPcxLastVersion ||
      header.encoding > kPcxRunLength) {
    return DecodeResult::kBadHeader;
  }
  Layout layout = Layout::kMono;
  const DecodeResult laid = LayoutOf(header, layout);
  if (laid != DecodeResult::kDecoded) return laid;
  const ImageSize size = header.Size();
  // Each plane's part of a line holds a row.
  if (std::uint64_t{header.bytesPerLine} * 8 < std::uint64_t{size.width} * header.bitsPerPixel) {
    return DecodeResult::kBadHeader;
  }
  if (size.Pixels() > kMaxPixels) return DecodeResult::kTooLarge;

  // The lines lie between the header and, for 256 colours, the palette at the
  // end, which must be there: without it the picture's colours are lost.
  std::span<const std::uint8_t> lines = bytes.subspan(kPcxHeaderSize);
  std::span<const std::uint8_t> trailing;
  if (layout == Layout::kIndexed) {
    const auto palette = PcxTrailingPalette(bytes);
    if (!palette) return DecodeResult::kCutShort;
    trailing = *palette;
    lines = lines.first(lines.size() - kPcxTrailingPaletteSize);
  }
  const std::size_t lineBytes = header.LineBytes();
  const std::uint64_t needed = std::uint64_t{size.height} * lineBytes;
  const bool runLength = header.encoding == kPcxRunLength;
  if (needed > (runLength ? PcxRunLengthMost(lines.size()) : lines.size())) return DecodeResult::kCutShort;

  const Colors colors = ColorsOf(header, layout, trailing);
  const DecodeResult sized = SizePixelArray(image, size.width, size.height);
  if (sized != DecodeResult::kDecoded) return sized;
  const std::size_t width = size.width;
  try {
    PcxRunLengthReader runs(lines, runLength ? lineBytes : 0);
    // The first line is the top row.
    for (std::size_t y = size.height, stored = 0; y-- > 0; ++stored) {
      std::span<const std::uint8_t> line = lines.subspan(runLength ? 0 : stored * lineBytes);
      if (runLength && !runs.Next(line)) {
        ReleaseImage(image);
        return DecodeResult::kCutShort;
      }
      PlaceRow(line.data(), header, layout, colors, &image.pixels[y * width], width);
    }
  } catch (const std::bad_alloc&) {
    ReleaseImage(image);
    return DecodeResult::kNoMemory;
  }
  return DecodeResult::kDecoded;
}

}  // namespace morvex

#include "image/bitmap_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "bytes/little_endian.h"
#include "formats/bitmap_file.h"
#include "image/pixel_array.h"

namespace morvex {
namespace {

constexpr std::uint32_t kOpaque = 0xFF000000;

using Colors = std::array<std::uint32_t, 256>;

bool IsIndexed(std::uint16_t bits) { return bits == 1 || bits == 4 || bits == 8; }

// A mask's bits must be one run; a channel without any reads as 0.
bool IsRun(std::uint32_t mask) { return mask == 0 || std::has_single_bit((mask >> std::countr_zero(mask)) + 1); }

// The header's fields as the format defines them, and the variants it allows
// that are not read: OS/2 2.x Huffman and 24-bit run-length coding, JPEG and
// PNG pixels, 2-bit pixels, arrays of bitmaps.
DecodeResult CheckHeader(const BitmapHeader& header) {
  if (header.width <= 0 || header.height == 0 || header.planes != 1) return DecodeResult::kBadHeader;
  const std::uint16_t bits = header.bitCount;
  if (header.IsCore()) {
    return IsIndexed(bits) || bits == 16 || bits == 24 || bits == 32 ? DecodeResult::kDecoded
                                                                     : DecodeResult::kBadHeader;
  }
  if (header.IsOs2() && (header.compression == kBitmapBitFields || header.compression == kBitmapJpeg)) {
    return DecodeResult::kUnsupported;
  }
  switch (header.compression) {
    case kBitmapRgb:
      if (bits == 2) return DecodeResult::kUnsupported;
      return IsIndexed(bits) || bits == 16 || bits == 24 || bits == 32 ? DecodeResult::kDecoded
                                                                       : DecodeResult::kBadHeader;
    case kBitmapRunLength8:
    case kBitmapRunLength4:
      // Run-length pixels are stored bottom first.
      if (header.TopDown()) return DecodeResult::kBadHeader;
      return bits == (header.compression == kBitmapRunLength8 ? 8 : 4) ? DecodeResult::kDecoded
                                                                       : DecodeResult::kBadHeader;
    case kBitmapBitFields:
    case kBitmapAlphaBitFields:
      if (bits != 16 && bits != 32) return DecodeResult::kBadHeader;
      return std::ranges::all_of(header.masks, IsRun) ? DecodeResult::kDecoded : DecodeResult::kBadHeader;
    case kBitmapJpeg:
    case kBitmapPng: return DecodeResult::kUnsupported;
    default: return DecodeResult::kBadHeader;
  }
}

// The palette's entries: as many as the header counts (all that the depth
// allows when it says 0), but no more than lie before the pixels. A value past
// them is opaque black.
Colors ReadColors(std::span<const std::uint8_t> bytes, const BitmapHeader& header) {
  Colors colors;
  colors.fill(kOpaque);
  const std::uint32_t entries = 1u << header.bitCount;
  std::uint32_t used = header.IsCore() || header.colorsUsed == 0 ? entries : std::min(header.colorsUsed, entries);
  const std::size_t entryBytes = header.PaletteEntryBytes();
  used =
      static_cast<std::uint32_t>(std::min<std::size_t>(used, (header.pixelsOffset - header.HeadersEnd()) / entryBytes));
  const std::uint8_t* entry = bytes.data() + header.HeadersEnd();
  for (std::uint32_t i = 0; i < used; ++i, entry += entryBytes) {
    colors[i] = kOpaque | std::uint32_t{entry[2]} << 16 | std::uint32_t{entry[1]} << 8 | entry[0];
  }
  return colors;
}

std::uint32_t LoadWord(const std::uint8_t* bytes) {
  std::uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// A row of blue, green, red triples as opaque words: four pixels from three
// little-endian words at a time.
void ExpandTriples(const std::uint8_t* line, std::size_t width, std::uint32_t* row) {
  std::size_t x = 0;
  for (; x + 4 <= width; x += 4, line += 12) {
    const std::uint32_t a = LoadWord(line), b = LoadWord(line + 4), c = LoadWord(line + 8);
    row[x] = kOpaque | (a & 0xFFFFFF);
    row[x + 1] = kOpaque | a >> 24 | (b & 0xFFFF) << 8;
    row[x + 2] = kOpaque | b >> 16 | (c & 0xFF) << 16;
    row[x + 3] = kOpaque | c >> 8;
  }
  for (; x < width; ++x, line += 3)
    row[x] = kOpaque | std::uint32_t{line[2]} << 16 | std::uint32_t{line[1]} << 8 | line[0];
}

// One channel of bit-field pixels, scaled to 8 bits as 5- and 6-bit channels
// have always been: value * 255 / largest, rounded down, looked up; a wider
// channel gives its top 8 bits.
struct Channel {
  std::uint32_t mask = 0;
  unsigned shift = 0;
  unsigned bits = 0;
  std::array<std::uint8_t, 256> scaled{};

  explicit Channel(std::uint32_t m)
      : mask(m),
        shift(m == 0 ? 0 : static_cast<unsigned>(std::countr_zero(m))),
        bits(static_cast<unsigned>(std::popcount(m))) {
    if (bits == 0 || bits >= 8) return;
    const std::uint32_t largest = (1u << bits) - 1;
    for (std::uint32_t v = 0; v <= largest; ++v) scaled[v] = static_cast<std::uint8_t>(v * 0xFF / largest);
  }
  std::uint32_t operator()(std::uint32_t value) const {
    const std::uint32_t v = (value & mask) >> shift;
    return bits >= 8 ? v >> (bits - 8) : scaled[v];
  }
};

struct BitFields {
  Channel red, green, blue, alpha;

  explicit BitFields(const std::array<std::uint32_t, 4>& masks)
      : red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]) {}
  std::uint32_t operator()(std::uint32_t value) const {
    const std::uint32_t a = alpha.mask == 0 ? 0xFF : alpha(value);
    return a << 24 | red(value) << 16 | green(value) << 8 | blue(value);
  }
};

// The masks of 16-bit pixels without bit fields, five bits each, and the
// other layout of 16 bits in use.
constexpr std::array<std::uint32_t, 4> k555Masks = {0x7C00, 0x03E0, 0x001F, 0};
constexpr std::array<std::uint32_t, 4> k565Masks = {0xF800, 0x07E0, 0x001F, 0};

std::uint32_t Scale(std::uint32_t value, std::uint32_t max) { return value * 0xFF / max; }
std::uint32_t Word555(std::uint32_t v) {
  return kOpaque | Scale((v >> 10) & 0x1F, 0x1F) << 16 | Scale((v >> 5) & 0x1F, 0x1F) << 8 | Scale(v & 0x1F, 0x1F);
}
std::uint32_t Word565(std::uint32_t v) {
  return kOpaque | Scale((v >> 11) & 0x1F, 0x1F) << 16 | Scale((v >> 5) & 0x3F, 0x3F) << 8 | Scale(v & 0x1F, 0x1F);
}
constexpr std::array<std::uint32_t, 4> kBgraMasks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
constexpr std::array<std::uint32_t, 4> kBgrMasks = {0xFF0000, 0xFF00, 0xFF, 0};

// Stored rows, bottom first unless the height is negative, each turned into
// words by `convert(line, row)`; the caller has found them all in the file.
template <typename Convert>
void DecodeRows(const std::uint8_t* data, const BitmapHeader& header, PixelImage& image, Convert convert) {
  const auto width = static_cast<std::size_t>(image.width);
  const auto height = static_cast<std::size_t>(image.height);
  const std::size_t pitch = header.Pitch();
  for (std::size_t r = 0; r < height; ++r) {
    convert(data + r * pitch, image.pixels.data() + (header.TopDown() ? height - 1 - r : r) * width);
  }
}

void DecodeIndexedRows(const std::uint8_t* data, const BitmapHeader& header, const Colors& colors, PixelImage& image) {
  const auto width = static_cast<std::size_t>(image.width);
  switch (header.bitCount) {
    case 1:
      DecodeRows(data, header, image, [&](const std::uint8_t* p, std::uint32_t* row) {
        for (std::size_t x = 0; x < width; ++x) row[x] = colors[(p[x / 8] >> (7 - (x & 7))) & 1u];
      });
      break;
    case 4:
      DecodeRows(data, header, image, [&](const std::uint8_t* p, std::uint32_t* row) {
        for (std::size_t x = 0; x < width; ++x) row[x] = colors[(p[x / 2] >> ((x & 1) != 0 ? 0 : 4)) & 0xFu];
      });
      break;
    default:
      DecodeRows(data, header, image, [&](const std::uint8_t* p, std::uint32_t* row) {
        for (std::size_t x = 0; x < width; ++x) row[x] = colors[p[x]];
      });
      break;
  }
}

// 16-, 24- and 32-bit pixels. 32-bit pixels without bit fields keep the alpha
// of their fourth byte, unless every pixel's is 0: writers that leave the byte
// unused write 0 there, and such a picture is opaque.
void DecodeColorRows(const std::uint8_t* data, const BitmapHeader& header, PixelImage& image) {
  const auto width = static_cast<std::size_t>(image.width);
  if (header.bitCount == 24) {
    DecodeRows(data, header, image, [&](const std::uint8_t* p, std::uint32_t* row) { ExpandTriples(p, width, row); });
    return;
  }
  const std::array<std::uint32_t, 4> masks = header.HasBitFields()   ? header.masks
                                             : header.bitCount == 16 ? k555Masks
                                                                     : kBgraMasks;
  if (header.bitCount == 16) {
    const auto rows = [&](auto word) {
      DecodeRows(data, header, image, [&](const std::uint8_t* p, std::uint32_t* row) {
        for (std::size_t x = 0; x < width; ++x, p += 2) row[x] = word(p[0] | static_cast<std::uint32_t>(p[1]) << 8);
      });
    };
    // The two usual layouts with their shifts known.
    if (masks == k555Masks) {
      rows([](std::uint32_t v) { return Word555(v); });
    } else if (masks == k565Masks) {
      rows([](std::uint32_t v) { return Word565(v); });
    } else {
      rows(BitFields(masks));
    }
    return;
  }
  if (masks == kBgraMasks) {
    // Rows are looked at for an alpha other than 0 only until one is found.
    bool alpha = header.HasBitFields();
    DecodeRows(data, header, image, [&](const std::uint8_t* p, std::uint32_t* row) {
      std::memcpy(row, p, width * 4);
      if (!alpha) alpha = std::any_of(row, row + width, [](std::uint32_t word) { return (word & kOpaque) != 0; });
    });
    if (!alpha) {
      for (std::uint32_t& word : image.pixels) word |= kOpaque;
    }
    return;
  }
  if (masks == kBgrMasks) {
    DecodeRows(data, header, image, [&](const std::uint8_t* p, std::uint32_t* row) {
      for (std::size_t x = 0; x < width; ++x, p += 4) row[x] = kOpaque | LoadWord(p);
    });
    return;
  }
  const BitFields fields(masks);
  DecodeRows(data, header, image, [&](const std::uint8_t* p, std::uint32_t* row) {
    for (std::size_t x = 0; x < width; ++x, p += 4) row[x] = fields(LoadWord(p));
  });
}

// Run-length pixels, 8 or 4 bits each, bottom row first: runs of one value (in
// RLE4 two alternating), literal runs padded to a 16-bit boundary, and escapes
// that end a line, end the bitmap, or move the position right and up. A run is
// cut at its row's end. The picture is whole at the end of the bitmap, however
// early (pixels not reached keep colour 0), when the rows run out (a last
// end-of-line code, a delta past the top), or when the data ends just after its
// last pixel; data that ends anywhere else leaves it cut short, and a delta
// past a row's end is damage.
template <unsigned kBits>
DecodeResult DecodeRunLength(std::span<const std::uint8_t> data, const Colors& colors, PixelImage& image) {
  const auto width = static_cast<std::size_t>(image.width);
  const auto height = static_cast<std::size_t>(image.height);
  std::ranges::fill(image.pixels, colors[0]);
  const std::uint8_t* in = data.data();
  const std::uint8_t* const end = in + data.size();
  std::size_t x = 0, line = 0;
  while (line < height) {
    if (end - in < 2) return line + 1 == height && x == width ? DecodeResult::kDecoded : DecodeResult::kCutShort;
    const std::uint8_t count = *in++;
    const std::uint8_t value = *in++;
    std::uint32_t* row = image.pixels.data() + line * width;
    if (count != 0) {
      const std::size_t n = std::min<std::size_t>(count, width - x);
      if constexpr (kBits == 8) {
        std::fill_n(row + x, n, colors[value]);
      } else {
        for (std::size_t i = 0; i < n; ++i) row[x + i] = colors[(i & 1) != 0 ? value & 0xFu : value >> 4];
      }
      x += n;
      continue;
    }
    switch (value) {
      case kBitmapEndOfLine:
        x = 0;
        ++line;
        break;
      case kBitmapEndOfBitmap: return DecodeResult::kDecoded;
      case kBitmapDelta:
        if (end - in < 2) return DecodeResult::kCutShort;
        x += in[0];
        line += in[1];
        in += 2;
        if (line < height && x > width) return DecodeResult::kBadData;
        break;
      default: {
        // A literal run of `value` pixels.
        const std::size_t bytes = kBits == 8 ? value : (value + 1u) / 2;
        if (static_cast<std::size_t>(end - in) < bytes) return DecodeResult::kCutShort;
        const std::size_t n = std::min<std::size_t>(value, width - x);
        for (std::size_t i = 0; i < n; ++i) {
          if constexpr (kBits == 8) {
            row[x + i] = colors[in[i]];
          } else {
            row[x + i] = colors[(i & 1) != 0 ? in[i / 2] & 0xFu : in[i / 2] >> 4];
          }
        }
        x += n;
        // The pad byte may be missing at the data's very end.
        in += std::min<std::size_t>(bytes + (bytes & 1), static_cast<std::size_t>(end - in));
        break;
      }
    }
  }
  return DecodeResult::kDecoded;
}

// Whether the file holds every stored row from the pixels' offset on: the
// last row may end at its last pixel, without its padding.
bool HoldsRows(std::span<const std::uint8_t> bytes, const BitmapHeader& header) {
  const ImageSize size = header.Size();
  const std::uint64_t rowBytes = (std::uint64_t{size.width} * header.bitCount + 7) / 8;
  const std::uint64_t needed = std::uint64_t{size.height - 1} * header.Pitch() + rowBytes;
  return header.pixelsOffset <= bytes.size() && needed <= bytes.size() - header.pixelsOffset;
}

DecodeResult Decode(std::span<const std::uint8_t> bytes, const BitmapHeader& header, PixelImage& image) {
  const bool runLength = header.compression == kBitmapRunLength8 || header.compression == kBitmapRunLength4;
  const bool indexed = IsIndexed(header.bitCount);
  // The palette lies before the pixels, so a file that holds them holds it.
  if (!runLength && !HoldsRows(bytes, header)) return DecodeResult::kCutShort;
  if (runLength && header.pixelsOffset >= bytes.size()) return DecodeResult::kCutShort;
  const ImageSize size = header.Size();
  const DecodeResult sized = SizePixelArray(image, size.width, size.height);
  if (sized != DecodeResult::kDecoded) return sized;
  const std::span<const std::uint8_t> data = bytes.subspan(header.pixelsOffset);
  if (!indexed) {
    DecodeColorRows(data.data(), header, image);
    return DecodeResult::kDecoded;
  }
  const Colors colors = ReadColors(bytes, header);
  switch (header.compression) {
    case kBitmapRunLength8: return DecodeRunLength<8>(data, colors, image);
    case kBitmapRunLength4: return DecodeRunLength<4>(data, colors, image);
    default: DecodeIndexedRows(data.data(), header, colors, image); return DecodeResult::kDecoded;
  }
}

}  // namespace

DecodeResult DecodeBitmap(std::span<const std::uint8_t> bytes, PixelImage& image) {
  ReleaseImage(image);
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'A') return DecodeResult::kUnsupported;
  BitmapHeader header;
  switch (ReadBitmapHeader(bytes, header)) {
    case HeaderRead::kRead: break;
    case HeaderRead::kCutShort: return DecodeResult::kCutShort;
    case HeaderRead::kBad: return DecodeResult::kBadHeader;
  }
  const DecodeResult checked = CheckHeader(header);
  if (checked != DecodeResult::kDecoded) return checked;
  if (header.Size().Pixels() > kMaxPixels) return DecodeResult::kTooLarge;
  // The palette, if any, lies between the headers and the pixels.
  if (header.pixelsOffset < header.HeadersEnd()) return DecodeResult::kBadHeader;
  const DecodeResult result = Decode(bytes, header, image);
  if (result != DecodeResult::kDecoded) ReleaseImage(image);
  return result;
}

}  // namespace morvex

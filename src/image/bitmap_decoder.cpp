#include "image/bitmap_decoder.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bytes/little_endian.h"
#include "image/bitmap_header.h"
#include "image/image_header_size.h"
#include "image/pixel_array.h"

namespace morvex {
namespace {

constexpr std::size_t kPixelsOffsetField = 10;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::size_t kMasksSize = 12;

// The compression field's values that the library reads.
constexpr std::uint32_t kNone = 0;
constexpr std::uint32_t kRunLength8 = 1;
constexpr std::uint32_t kRunLength4 = 2;
constexpr std::uint32_t kBitFields = 3;

constexpr std::uint32_t kOpaque = 0xFF000000;

// What the file's headers say, the longer info headers read as the 40-byte one.
struct BitmapInfo {
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative for rows stored top first
  std::uint16_t planes = 0;
  std::uint16_t bitCount = 0;
  std::uint32_t compression = kNone;
  std::uint32_t colorsUsed = 0;
  std::size_t pixelsOffset = 0;
  std::size_t colorsOffset = 0;  // palette, or the colour masks of bit-field pixels
  bool core = false;             // the OS/2 header: 3-byte colours, no compression
};

bool IsLongInfoHeader(std::uint32_t size) { return size == 52 || size == 56 || size == 108 || size == 124; }

// The 40-byte header and its longer kinds. A longer one is read only when the file
// holds it whole and the pixels follow it, as the program has always required.
bool ReadInfoHeader(std::span<const std::uint8_t> bytes, ByteReader& reader, std::uint32_t headerSize,
                    BitmapInfo& info) {
  std::uint32_t unused = 0;
  if (!reader.ReadI32(info.width) || !reader.ReadI32(info.height) || !reader.ReadU16(info.planes) ||
      !reader.ReadU16(info.bitCount) || !reader.ReadU32(info.compression) || !reader.ReadU32(unused) ||
      !reader.ReadU32(unused) || !reader.ReadU32(unused) || !reader.ReadU32(info.colorsUsed)) {
    return false;
  }
  const std::size_t headersEnd = kBitmapFileHeaderSize + headerSize;
  if (headerSize != kInfoHeaderSize && (bytes.size() < headersEnd || info.pixelsOffset < headersEnd)) return false;
  info.colorsOffset = headersEnd;
  // A long header's masks are its own fields, read where the 40-byte header would have them follow it.
  if (headerSize != kInfoHeaderSize && info.compression == kBitFields)
    info.colorsOffset = headersEnd - (headerSize - kInfoHeaderSize);
  if (info.width < 0 || info.planes != 1) return false;
  if (info.height < 0 && info.compression != kNone && info.compression != kBitFields) return false;
  const std::uint16_t bits = info.bitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  return info.compression <= kBitFields;
}

bool ReadHeaders(std::span<const std::uint8_t> bytes, BitmapInfo& info) {
  ByteReader reader(bytes);
  std::uint8_t b = 0, m = 0;
  std::uint32_t pixelsOffset = 0, headerSize = 0;
  if (!reader.ReadU8(b) || !reader.ReadU8(m) || b != 'B' || m != 'M' || !reader.Seek(kPixelsOffsetField) ||
      !reader.ReadU32(pixelsOffset) || !reader.ReadU32(headerSize)) {
    return false;
  }
  info.pixelsOffset = pixelsOffset;
  if (headerSize == kInfoHeaderSize || IsLongInfoHeader(headerSize)) {
    return bytes.size() >= kBitmapFileHeaderSize + kInfoHeaderSize && ReadInfoHeader(bytes, reader, headerSize, info);
  }
  if (headerSize != kCoreHeaderSize) return false;
  std::uint16_t width = 0, height = 0;
  if (!reader.ReadU16(width) || !reader.ReadU16(height) || !reader.ReadU16(info.planes) ||
      !reader.ReadU16(info.bitCount)) {
    return false;
  }
  info.width = width;
  info.height = height;
  info.core = true;
  info.colorsOffset = kBitmapFileHeaderSize + kCoreHeaderSize;
  const std::uint16_t bits = info.bitCount;
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

std::uint32_t Scale(std::uint32_t value, std::uint32_t max) { return value * 0xFF / max; }

std::uint32_t Word555(std::uint32_t v) {
  return kOpaque | Scale((v >> 10) & 0x1F, 0x1F) << 16 | Scale((v >> 5) & 0x1F, 0x1F) << 8 | Scale(v & 0x1F, 0x1F);
}
std::uint32_t Word565(std::uint32_t v) {
  return kOpaque | Scale((v >> 11) & 0x1F, 0x1F) << 16 | Scale((v >> 5) & 0x3F, 0x3F) << 8 | Scale(v & 0x1F, 0x1F);
}

using Colors = std::array<std::uint32_t, 256>;

// The palette: the library's default (a grey ramp for 8 bits, black for fewer),
// overwritten by the colours the file lists, zeros where the file ends first.
Colors ReadColors(std::span<const std::uint8_t> bytes, const BitmapInfo& info) {
  Colors colors{};
  const std::uint32_t entries = 1u << info.bitCount;
  for (std::uint32_t i = 0; i < colors.size(); ++i) colors[i] = kOpaque | (info.bitCount == 8 ? i * 0x010101 : 0);
  std::uint32_t used = info.core ? entries : info.colorsUsed;
  if (used == 0 || used > entries) used = entries;
  const std::size_t entryBytes = info.core ? 3 : 4;
  std::array<std::uint8_t, 256 * 4> scratch{};
  const std::span<const std::uint8_t> table = BytesOrZeros(bytes, info.colorsOffset, used * entryBytes, scratch);
  for (std::size_t i = 0; i < used; ++i) {
    const std::uint8_t* entry = &table[i * entryBytes];
    colors[i] = kOpaque | std::uint32_t{entry[2]} << 16 | std::uint32_t{entry[1]} << 8 | entry[0];
  }
  return colors;
}

std::size_t Pitch(std::size_t width, std::size_t bits) { return ((width * bits + 7) / 8 + 3) & ~std::size_t{3}; }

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

// Unencoded rows, bottom first unless the height is negative, each turned into
// words by `convert(line, row)`. `whole` refuses a file that ends before its
// last row; otherwise missing bytes read as zeros.
template <typename Convert>
bool DecodeRows(std::span<const std::uint8_t> bytes, const BitmapInfo& info, std::size_t start, bool whole,
                PixelImage& image, Convert convert) {
  const auto width = static_cast<std::size_t>(image.width);
  const auto height = static_cast<std::size_t>(image.height);
  const std::size_t pitch = Pitch(width, info.bitCount);
  if (whole && (start > bytes.size() || height * pitch > bytes.size() - start)) return false;
  std::vector<std::uint8_t> scratch(pitch);
  for (std::size_t r = 0; r < height; ++r) {
    const std::uint8_t* line = BytesOrZeros(bytes, start + r * pitch, pitch, scratch).data();
    convert(line, image.pixels.data() + (info.height < 0 ? height - 1 - r : r) * width);
  }
  return true;
}

bool DecodeIndexedRows(std::span<const std::uint8_t> bytes, const BitmapInfo& info, const Colors& colors,
                       PixelImage& image) {
  const auto width = static_cast<std::size_t>(image.width);
  const bool whole = !info.core;
  switch (info.bitCount) {
    case 1:
      return DecodeRows(bytes, info, info.pixelsOffset, whole, image, [&](const std::uint8_t* p, std::uint32_t* row) {
        for (std::size_t x = 0; x < width; ++x) row[x] = colors[(p[x / 8] >> (7 - (x & 7))) & 1u];
      });
    case 4:
      return DecodeRows(bytes, info, info.pixelsOffset, whole, image, [&](const std::uint8_t* p, std::uint32_t* row) {
        for (std::size_t x = 0; x < width; ++x) row[x] = colors[(p[x / 2] >> ((x & 1) != 0 ? 0 : 4)) & 0xFu];
      });
    default:
      return DecodeRows(bytes, info, info.pixelsOffset, whole, image, [&](const std::uint8_t* p, std::uint32_t* row) {
        for (std::size_t x = 0; x < width; ++x) row[x] = colors[p[x]];
      });
  }
}

// 16, 24 and 32 bits; a short file's missing bytes read as zeros.
void DecodeColorRows(std::span<const std::uint8_t> bytes, const BitmapInfo& info, std::size_t start, bool rgb565,
                     PixelImage& image) {
  const auto width = static_cast<std::size_t>(image.width);
  switch (info.bitCount) {
    case 16:
      DecodeRows(bytes, info, start, false, image, [&](const std::uint8_t* p, std::uint32_t* row) {
        for (std::size_t x = 0; x < width; ++x, p += 2) {
          const std::uint32_t v = p[0] | static_cast<std::uint32_t>(p[1]) << 8;
          row[x] = rgb565 ? Word565(v) : Word555(v);
        }
      });
      break;
    case 24:
      DecodeRows(bytes, info, start, false, image,
                 [&](const std::uint8_t* p, std::uint32_t* row) { ExpandTriples(p, width, row); });
      break;
    default:
      DecodeRows(bytes, info, start, false, image,
                 [&](const std::uint8_t* p, std::uint32_t* row) { std::memcpy(row, p, width * 4); });
      break;
  }
}

// 8-bit runs, with the library's bounds: a run is cut at the row's end, a literal
// run longer than the room left reads only what fits (and its pad byte by the
// run's own length), a literal run with no room at all or past the row's end
// fails, and so does a picture without an end-of-bitmap code.
bool DecodeRunLength8(std::span<const std::uint8_t> bytes, std::size_t start, const Colors& colors, PixelImage& image) {
  const std::int64_t width = image.width;
  const std::int64_t height = image.height;
  ByteReader reader(bytes);
  if (!reader.Seek(start)) return false;
  std::int64_t line = 0, x = 0;
  while (line < height) {
    std::uint8_t status = 0, value = 0;
    if (!reader.ReadU8(status)) return false;
    std::uint32_t* row = image.pixels.data() + line * width;
    if (status != 0) {
      const std::int64_t count = std::min<std::int64_t>(status, width - x);
      if (count < 0 || !reader.ReadU8(value)) return false;
      std::fill_n(row + x, count, colors[value]);
      x += count;
      continue;
    }
    if (!reader.ReadU8(status)) return false;
    if (status == 0) {
      x = 0;
      ++line;
    } else if (status == 1) {
      return true;
    } else if (status == 2) {
      std::uint8_t dx = 0, dy = 0;
      if (!reader.ReadU8(dx) || !reader.ReadU8(dy)) return false;
      x += dx;
      line += dy;
    } else {
      const std::int64_t count = std::min<std::int64_t>(status, width - x);
      if (count <= 0 || static_cast<std::size_t>(count) > reader.Remaining()) return false;
      for (std::int64_t i = 0; i < count; ++i) {
        if (!reader.ReadU8(value)) return false;
        row[x + i] = colors[value];
      }
      if ((status & 1) != 0 && !reader.ReadU8(value)) return false;
      x += status;
    }
  }
  return false;
}

// 4-bit runs, with the library's bounds: runs go on into the next row, up to the
// picture's end; a delta is measured from where the row's runs have reached; the
// picture ends at the end-of-bitmap code, the last row, or a position past the end.
bool DecodeRunLength4(std::span<const std::uint8_t> bytes, std::size_t start, const Colors& colors, PixelImage& image) {
  const std::int64_t width = image.width;
  const std::int64_t height = image.height;
  const std::int64_t end = width * height;
  std::uint32_t* pixels = image.pixels.data();
  ByteReader reader(bytes);
  if (!reader.Seek(start)) return false;
  std::int64_t q = 0, line = 0, x = 0;
  while (line < height && q < end) {
    std::uint8_t status = 0, value = 0;
    if (!reader.ReadU8(status)) return false;
    if (status != 0) {
      const std::int64_t count = std::min<std::int64_t>(status, end - q);
      if (!reader.ReadU8(value)) return false;
      for (std::int64_t i = 0; i < count; ++i) pixels[q++] = colors[(i & 1) != 0 ? value & 0xFu : value >> 4];
      x += count;
      continue;
    }
    if (!reader.ReadU8(status)) return false;
    if (status == 0) {
      x = 0;
      ++line;
      q = line * width;
    } else if (status == 1) {
      return true;
    } else if (status == 2) {
      std::uint8_t dx = 0, dy = 0;
      if (!reader.ReadU8(dx) || !reader.ReadU8(dy)) return false;
      x += dx;
      line += dy;
      q = line * width + x;
    } else {
      const std::int64_t count = std::min<std::int64_t>(status, end - q);
      for (std::int64_t i = 0; i < count; ++i) {
        if ((i & 1) == 0 && !reader.ReadU8(value)) return false;
        pixels[q++] = colors[(i & 1) != 0 ? value & 0xFu : value >> 4];
      }
      x += count;
      if (((count & 3) == 1 || (count & 3) == 2) && !reader.ReadU8(value)) return false;
    }
  }
  return true;
}

// The 16-bit colour masks; all zero where the file ends first.
bool Has565Masks(std::span<const std::uint8_t> bytes, const BitmapInfo& info) {
  if (info.core || info.compression != kBitFields) return false;
  std::array<std::uint8_t, kMasksSize> scratch{};
  ByteReader reader(BytesOrZeros(bytes, info.colorsOffset, kMasksSize, scratch));
  std::uint32_t red = 0, green = 0, blue = 0;
  return reader.ReadU32(red) && reader.ReadU32(green) && reader.ReadU32(blue) && red == 0xF800 && green == 0x07E0 &&
         blue == 0x001F;
}

DecodeResult DecodePixels(std::span<const std::uint8_t> bytes, const BitmapInfo& info, PixelImage& image) {
  const std::uint32_t width = static_cast<std::uint32_t>(info.width);
  const std::uint32_t height = static_cast<std::uint32_t>(std::llabs(std::int64_t{info.height}));
  if (info.bitCount > 8) {
    // The OS/2 header's unpalettised pixels follow it, wherever its offset points.
    const std::size_t start = info.core ? kBitmapFileHeaderSize + kCoreHeaderSize : info.pixelsOffset;
    const DecodeResult sized = SizePixelArray(image, width, height);
    if (sized != DecodeResult::kDecoded) return sized;
    DecodeColorRows(bytes, info, start, info.bitCount == 16 && Has565Masks(bytes, info), image);
    return DecodeResult::kDecoded;
  }
  const Colors colors = ReadColors(bytes, info);
  if (info.compression == kBitFields) return DecodeResult::kUnsupported;
  if ((info.compression == kRunLength8 && info.bitCount != 8) ||
      (info.compression == kRunLength4 && info.bitCount != 4)) {
    return DecodeResult::kBadHeader;
  }
  const DecodeResult sized = SizePixelArray(image, width, height);
  if (sized != DecodeResult::kDecoded) return sized;
  // Where runs leave pixels unwritten, the library's bitmap holds index 0.
  if (info.compression != kNone) std::ranges::fill(image.pixels, colors[0]);
  bool decoded = false;
  switch (info.compression) {
    case kRunLength8: decoded = DecodeRunLength8(bytes, info.pixelsOffset, colors, image); break;
    case kRunLength4: decoded = DecodeRunLength4(bytes, info.pixelsOffset, colors, image); break;
    default: decoded = DecodeIndexedRows(bytes, info, colors, image); break;
  }
  if (!decoded) {
    ReleaseImage(image);
    return info.compression == kNone ? DecodeResult::kCutShort : DecodeResult::kBadData;
  }
  return DecodeResult::kDecoded;
}

}  // namespace

DecodeResult DecodeBitmap(std::span<const std::uint8_t> bytes, PixelImage& image) {
  ReleaseImage(image);
  ImageSize size;
  if (!ReadImageHeaderSize(ImageKind::kBitmap, bytes, size)) return DecodeResult::kBadHeader;
  if (size.Pixels() > kMaxPixels) return DecodeResult::kTooLarge;
  BitmapInfo info;
  if (!ReadHeaders(bytes, info) || info.width == 0 || info.height == 0) return DecodeResult::kBadHeader;
  try {
    return DecodePixels(bytes, info, image);
  } catch (const std::bad_alloc&) {
    ReleaseImage(image);
    return DecodeResult::kNoMemory;
  }
}

}  // namespace morvex

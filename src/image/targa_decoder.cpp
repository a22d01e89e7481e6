#include "image/targa_decoder.h"

#include <algorithm>
#include <array>
#include <vector>

#include "bytes/little_endian.h"
#include "image/image_header_size.h"
#include "image/pixel_array.h"
#include "image/targa_header.h"

namespace morvex {
namespace {

constexpr std::uint8_t kColorMapped = 1;
constexpr std::uint8_t kTrueColor = 2;
constexpr std::uint8_t kGrey = 3;
constexpr std::uint8_t kRunLengthColorMapped = 9;
constexpr std::uint8_t kRunLengthTrueColor = 10;
constexpr std::uint8_t kRunLengthGrey = 11;

// The image descriptor's origin bits: rows stored top first, columns right first.
constexpr std::uint8_t kTopOrigin = 0x20;
constexpr std::uint8_t kRightOrigin = 0x10;

constexpr std::uint8_t kRepeatFlag = 0x80;
constexpr std::uint8_t kCountMask = 0x7F;
constexpr std::uint32_t kOpaque = 0xFF000000;

// A TGA 2.0 file ends with this signature; with it, the header is taken as it is.
constexpr std::array<std::uint8_t, 18> kSignature = {'T', 'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O',
                                                     'N', '-', 'X', 'F', 'I', 'L', 'E', '.', 0};

struct TargaHeader {
  std::uint8_t idLength = 0;
  std::uint8_t colorMapType = 0;
  std::uint8_t type = 0;
  std::uint16_t firstEntry = 0;
  std::uint16_t mapLength = 0;
  std::uint8_t entryBits = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t pixelBits = 0;
  std::uint8_t descriptor = 0;
};

bool ReadHeader(std::span<const std::uint8_t> bytes, TargaHeader& header) {
  ByteReader reader(bytes);
  std::uint16_t origin = 0;
  return bytes.size() >= kTargaHeaderSize && reader.ReadU8(header.idLength) && reader.ReadU8(header.colorMapType) &&
         reader.ReadU8(header.type) && reader.ReadU16(header.firstEntry) && reader.ReadU16(header.mapLength) &&
         reader.ReadU8(header.entryBits) && reader.ReadU16(origin) && reader.ReadU16(origin) &&
         reader.ReadU16(header.width) && reader.ReadU16(header.height) && reader.ReadU8(header.pixelBits) &&
         reader.ReadU8(header.descriptor);
}

bool HasSignature(std::span<const std::uint8_t> bytes) {
  return bytes.size() > kSignature.size() && std::ranges::equal(bytes.last(kSignature.size()), kSignature);
}

// Without the signature a file is taken for a TGA only when its header makes
// sense: a colour map type of 0 or 1, a map that holds its first entry, entries
// of 1 to 32 bits, both sides set, a known type and depth.
bool HeaderMakesSense(const TargaHeader& header) {
  if (header.colorMapType > 1) return false;
  if (header.colorMapType == 1 &&
      (header.firstEntry >= header.mapLength || header.entryBits == 0 || header.entryBits > 32)) {
    return false;
  }
  if (header.width == 0 || header.height == 0) return false;
  const std::uint8_t type = header.type;
  if (type != kColorMapped && type != kTrueColor && type != kGrey && type != kRunLengthColorMapped &&
      type != kRunLengthTrueColor && type != kRunLengthGrey) {
    return false;
  }
  const std::uint8_t bits = header.pixelBits;
  return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

std::uint32_t Channel5(std::uint32_t value) { return (value & 0x1F) * 0xFF / 0x1F; }

// 15- and 16-bit pixels and map entries: five bits each of red, green and blue.
std::uint32_t Word555(std::uint32_t value) {
  return kOpaque | Channel5(value >> 10) << 16 | Channel5(value >> 5) << 8 | Channel5(value);
}

// The 8-bit images' colours: a grey ramp, overwritten from the colour map's first
// entry index on by as many map entries as fit below 256, with alpha from 32-bit
// entries.
std::array<std::uint32_t, 256> Colors(std::span<const std::uint8_t> bytes, const TargaHeader& header,
                                      std::size_t mapStart, std::size_t mapBytes) {
  std::array<std::uint32_t, 256> colors{};
  for (std::uint32_t i = 0; i < colors.size(); ++i) colors[i] = kOpaque | i * 0x010101;
  if (header.colorMapType == 0) return colors;
  std::vector<std::uint8_t> scratch(mapBytes);
  const std::span<const std::uint8_t> map = BytesOrZeros(bytes, mapStart, mapBytes, scratch);
  const std::size_t stop = std::min<std::size_t>(256, header.mapLength);
  for (std::size_t index = header.firstEntry, k = 0; index < stop; ++index, ++k) {
    switch (header.entryBits) {
      case 16: colors[index] = Word555(map[2 * k] | static_cast<std::uint32_t>(map[2 * k + 1]) << 8); break;
      case 24:
        colors[index] = kOpaque | std::uint32_t{map[3 * k + 2]} << 16 | std::uint32_t{map[3 * k + 1]} << 8 | map[3 * k];
        break;
      case 32:
        colors[index] = std::uint32_t{map[4 * k + 3]} << 24 | std::uint32_t{map[4 * k + 2]} << 16 |
                        std::uint32_t{map[4 * k + 1]} << 8 | map[4 * k];
        break;
      default: break;
    }
  }
  return colors;
}

// How one stored pixel becomes a word; kBytes is its size in the file, and in
// the library's bitmap (as 24 bits for 24 and 32 for 32, 16 for 15 and 16, 8 for 8).
struct MappedPixel {
  static constexpr std::size_t kBytes = 1;
  const std::array<std::uint32_t, 256>* colors;
  std::uint32_t operator()(const std::uint8_t* p) const { return (*colors)[*p]; }
};
struct HighColorPixel {
  static constexpr std::size_t kBytes = 2;
  std::uint32_t operator()(const std::uint8_t* p) const {
    return Word555(p[0] | static_cast<std::uint32_t>(p[1]) << 8);
  }
};
struct TrueColorPixel {
  static constexpr std::size_t kBytes = 3;
  std::uint32_t operator()(const std::uint8_t* p) const {
    return kOpaque | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
  }
};
struct AlphaPixel {
  static constexpr std::size_t kBytes = 4;
  std::uint32_t operator()(const std::uint8_t* p) const {
    return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
  }
};

// Where the pixels go: stored rows bottom first unless the origin is at the top,
// each row from the left unless it is at the right.
struct Placement {
  std::size_t width = 0;
  std::size_t height = 0;
  bool top = false;
  bool right = false;

  std::size_t RowStart(std::size_t storedRow) const { return (top ? height - 1 - storedRow : storedRow) * width; }
};

template <typename Pixel>
void DecodeStored(std::span<const std::uint8_t> bytes, std::size_t start, Pixel pixel, const Placement& place,
                  std::uint32_t* out) {
  const std::size_t lineBytes = place.width * Pixel::kBytes;
  std::vector<std::uint8_t> scratch(lineBytes);
  for (std::size_t y = 0; y < place.height; ++y) {
    const std::uint8_t* line = BytesOrZeros(bytes, start + y * lineBytes, lineBytes, scratch).data();
    std::uint32_t* row = out + place.RowStart(y);
    if (place.right) {
      for (std::size_t x = place.width; x-- > 0; line += Pixel::kBytes) row[x] = pixel(line);
    } else {
      for (std::size_t x = 0; x < place.width; ++x, line += Pixel::kBytes) row[x] = pixel(line);
    }
  }
}

// Packets run on from row to row. A packet that would reach past the end of the
// library's bitmap, whose rows are padded to four bytes, ends the picture there,
// leaving the rest as it was; pixels of the last packet that land in the last
// row's padding are dropped.
template <typename Pixel>
class RunLengthDecoder {
 public:
  RunLengthDecoder(Pixel pixel, const Placement& place, std::uint32_t* out)
      : pixel_(pixel), place_(place), out_(out), row_(out + place.RowStart(0)) {}

  void Decode(std::span<const std::uint8_t> bytes, std::size_t start) {
    const std::size_t pitch = (place_.width * Pixel::kBytes + 3) & ~std::size_t{3};
    const std::size_t end = place_.height * pitch;
    std::size_t position = start;
    while (y_ < place_.height && position < bytes.size()) {
      const std::uint8_t packet = bytes[position++];
      const std::size_t count = (packet & kCountMask) + 1u;
      if (y_ * pitch + (x_ + count) * Pixel::kBytes > end) return;
      const bool repeat = (packet & kRepeatFlag) != 0;
      const std::size_t length = (repeat ? 1 : count) * Pixel::kBytes;
      if (length > bytes.size() - position) return;
      const std::uint8_t* data = bytes.data() + position;
      position += length;
      if (repeat) {
        Repeat(pixel_(data), count);
      } else {
        for (std::size_t i = 0; i < count && y_ < place_.height; ++i, data += Pixel::kBytes) Place(pixel_(data));
      }
    }
  }

 private:
  void Place(std::uint32_t word) {
    row_[place_.right ? place_.width - 1 - x_ : x_] = word;
    if (++x_ == place_.width) NextRow();
  }
  void Repeat(std::uint32_t word, std::size_t count) {
    while (count != 0 && y_ < place_.height) {
      const std::size_t run = std::min(count, place_.width - x_);
      std::uint32_t* first = row_ + (place_.right ? place_.width - x_ - run : x_);
      std::fill_n(first, run, word);
      count -= run;
      x_ += run;
      if (x_ == place_.width) NextRow();
    }
  }
  void NextRow() {
    x_ = 0;
    if (++y_ < place_.height) row_ = out_ + place_.RowStart(y_);
  }

  Pixel pixel_;
  const Placement& place_;
  std::uint32_t* out_;
  std::uint32_t* row_;
  std::size_t x_ = 0;
  std::size_t y_ = 0;
};

template <typename Pixel>
void DecodePixels(std::span<const std::uint8_t> bytes, std::size_t start, bool runLength, Pixel pixel,
                  const Placement& place, std::uint32_t* out) {
  if (!runLength) {
    DecodeStored(bytes, start, pixel, place, out);
    return;
  }
  // Where the packets leave pixels unwritten, the library's bitmap holds zeros.
  constexpr std::array<std::uint8_t, 4> kZeros{};
  std::fill_n(out, place.width * place.height, pixel(kZeros.data()));
  RunLengthDecoder<Pixel>(pixel, place, out).Decode(bytes, start);
}

bool IsRunLength(std::uint8_t type) { return type >= kRunLengthColorMapped; }

bool IsColorMappedOrGrey(std::uint8_t type) {
  return type == kColorMapped || type == kGrey || type == kRunLengthColorMapped || type == kRunLengthGrey;
}
bool IsTrueColor(std::uint8_t type) { return type == kTrueColor || type == kRunLengthTrueColor; }

// The depth and type decide the pixel format and where the pixels begin: 8-bit
// ones after a colour map counted in whole bytes, 15- and 16-bit ones after a map
// counted in whole entries, 24- and 32-bit ones right after the image ID, over
// any colour map. Other pairings are refused.
bool CanDecode(const TargaHeader& header) {
  switch (header.pixelBits) {
    case 8: return IsColorMappedOrGrey(header.type);
    case 15:
    case 16:
    case 24:
    case 32: return IsTrueColor(header.type);
    default: return false;
  }
}

void Decode(std::span<const std::uint8_t> bytes, const TargaHeader& header, PixelImage& image) {
  const Placement place{header.width, header.height, (header.descriptor & kTopOrigin) != 0,
                        (header.descriptor & kRightOrigin) != 0};
  const bool runLength = IsRunLength(header.type);
  const std::size_t idEnd = kTargaHeaderSize + header.idLength;
  std::uint32_t* out = image.pixels.data();
  switch (header.pixelBits) {
    case 8: {
      const std::size_t mapBytes = header.colorMapType == 0 ? 0 : std::size_t{header.mapLength} * header.entryBits / 8;
      const std::array<std::uint32_t, 256> colors = Colors(bytes, header, idEnd, mapBytes);
      DecodePixels(bytes, idEnd + mapBytes, runLength, MappedPixel{&colors}, place, out);
      break;
    }
    case 15:
    case 16: {
      const std::size_t mapBytes =
          header.colorMapType == 0 ? 0 : std::size_t{header.mapLength} * ((header.entryBits + 7u) / 8u);
      DecodePixels(bytes, idEnd + mapBytes, runLength, HighColorPixel{}, place, out);
      break;
    }
    case 24: DecodePixels(bytes, idEnd, runLength, TrueColorPixel{}, place, out); break;
    default: DecodePixels(bytes, idEnd, runLength, AlphaPixel{}, place, out); break;
  }
}

}  // namespace

DecodeResult DecodeTarga(std::span<const std::uint8_t> bytes, PixelImage& image) {
  ReleaseImage(image);
  TargaHeader header;
  if (!ReadHeader(bytes, header) || (!HasSignature(bytes) && !HeaderMakesSense(header))) {
    return DecodeResult::kBadHeader;
  }
  ImageSize size;
  if (!ReadImageHeaderSize(ImageKind::kTarga, bytes, size)) return DecodeResult::kBadHeader;
  if (size.Pixels() > kMaxPixels) return DecodeResult::kTooLarge;
  if (header.width == 0 || header.height == 0) return DecodeResult::kBadHeader;
  if (!TargaFileIsWhole(bytes)) return DecodeResult::kCutShort;

  if (!CanDecode(header)) return DecodeResult::kUnsupported;
  try {
    const DecodeResult sized = SizePixelArray(image, header.width, header.height);
    if (sized != DecodeResult::kDecoded) return sized;
    Decode(bytes, header, image);
  } catch (const std::bad_alloc&) {
    ReleaseImage(image);
    return DecodeResult::kNoMemory;
  }
  return DecodeResult::kDecoded;
}

}  // namespace morvex

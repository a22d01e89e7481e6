#include "image/targa_decoder.h"

#include <algorithm>
#include <array>
#include <vector>

#include "formats/targa_file.h"
#include "image/pixel_array.h"

namespace morvex {
namespace {

constexpr std::uint32_t kOpaque = 0xFF000000;

using Colors = std::array<std::uint32_t, 256>;

std::uint32_t Channel5(std::uint32_t value) { return (value & 0x1F) * 0xFF / 0x1F; }

// 15- and 16-bit pixels and map entries: five bits each of red, green and blue;
// the sixteenth bit is no alpha.
std::uint32_t Word555(std::uint32_t value) {
  return kOpaque | Channel5(value >> 10) << 16 | Channel5(value >> 5) << 8 | Channel5(value);
}

std::uint32_t Bgr(const std::uint8_t* p) {
  return kOpaque | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}
std::uint32_t Bgra(const std::uint8_t* p) {
  return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

// The colours of colour-mapped pixels, for values below `count`: map entry k
// stands for the value `firstEntry` + k; a value the map does not reach is
// opaque black.
std::vector<std::uint32_t> MapColors(std::span<const std::uint8_t> map, const TargaHeader& header, std::size_t count) {
  std::vector<std::uint32_t> colors(count, kOpaque);
  const std::size_t entryBytes = header.EntryBytes();
  for (std::size_t k = 0, index = header.firstEntry; k < header.mapLength && index < colors.size(); ++k, ++index) {
    const std::uint8_t* entry = &map[k * entryBytes];
    switch (entryBytes) {
      case 2: colors[index] = Word555(entry[0] | std::uint32_t{entry[1]} << 8); break;
      case 3: colors[index] = Bgr(entry); break;
      default: colors[index] = Bgra(entry); break;
    }
  }
  return colors;
}

Colors GreyColors() {
  Colors colors;
  for (std::uint32_t i = 0; i < colors.size(); ++i) colors[i] = kOpaque | i * 0x010101;
  return colors;
}

// How one stored pixel of kBytes bytes becomes a word.
struct IndexedPixel {
  static constexpr std::size_t kBytes = 1;
  const std::uint32_t* colors;  // 256
  std::uint32_t operator()(const std::uint8_t* p) const { return colors[*p]; }
};
struct WideIndexedPixel {
  static constexpr std::size_t kBytes = 2;
  const std::uint32_t* colors;
  std::size_t count;
  std::uint32_t operator()(const std::uint8_t* p) const {
    const std::size_t value = p[0] | std::size_t{p[1]} << 8;
    return value < count ? colors[value] : kOpaque;
  }
};
struct GreyAlphaPixel {
  static constexpr std::size_t kBytes = 2;
  std::uint32_t operator()(const std::uint8_t* p) const { return std::uint32_t{p[1]} << 24 | p[0] * 0x010101u; }
};
struct HighColorPixel {
  static constexpr std::size_t kBytes = 2;
  std::uint32_t operator()(const std::uint8_t* p) const { return Word555(p[0] | std::uint32_t{p[1]} << 8); }
};
struct TrueColorPixel {
  static constexpr std::size_t kBytes = 3;
  std::uint32_t operator()(const std::uint8_t* p) const { return Bgr(p); }
};
struct AlphaPixel {
  static constexpr std::size_t kBytes = 4;
  std::uint32_t operator()(const std::uint8_t* p) const { return Bgra(p); }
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
void DecodeStored(const std::uint8_t* data, Pixel pixel, const Placement& place, std::uint32_t* out) {
  const std::size_t width = place.width;
  const std::size_t lineBytes = width * Pixel::kBytes;
  for (std::size_t y = 0; y < place.height; ++y) {
    const std::uint8_t* line = data + y * lineBytes;
    std::uint32_t* row = out + place.RowStart(y);
    if (place.right) {
      for (std::size_t x = 0; x < width; ++x) row[width - 1 - x] = pixel(line + x * Pixel::kBytes);
    } else {
      std::size_t x = 0;
      // Four at a time: the conversions of a row are independent.
      for (; x + 4 <= width; x += 4, line += 4 * Pixel::kBytes) {
        const std::uint32_t a = pixel(line), b = pixel(line + Pixel::kBytes), c = pixel(line + 2 * Pixel::kBytes),
                            d = pixel(line + 3 * Pixel::kBytes);
        row[x] = a, row[x + 1] = b, row[x + 2] = c, row[x + 3] = d;
      }
      for (; x < width; ++x, line += Pixel::kBytes) row[x] = pixel(line);
    }
  }
}

// Places the packets' pixels in reading order, row after row.
template <typename Pixel>
class PacketPlacer {
 public:
  PacketPlacer(Pixel pixel, const Placement& place, std::uint32_t* out)
      : pixel_(pixel), place_(place), out_(out), row_(out + place.RowStart(0)) {}

  void operator()(const std::uint8_t* data, std::size_t count, bool repeat) {
    if (repeat) {
      Repeat(pixel_(data), count);
    } else {
      for (std::size_t i = 0; i < count; ++i, data += Pixel::kBytes) Place(pixel_(data));
    }
  }

 private:
  void Place(std::uint32_t word) {
    row_[place_.right ? place_.width - 1 - x_ : x_] = word;
    if (++x_ == place_.width) NextRow();
  }
  void Repeat(std::uint32_t word, std::size_t count) {
    while (count != 0) {
      const std::size_t run = std::min(count, place_.width - x_);
      std::fill_n(row_ + (place_.right ? place_.width - x_ - run : x_), run, word);
      count -= run;
      x_ += run;
      if (x_ == place_.width) NextRow();
    }
  }
  // The walk hands over no pixel past the last, so a row past the picture is
  // never written.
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
bool DecodePixels(std::span<const std::uint8_t> data, bool runLength, Pixel pixel, const Placement& place,
                  std::uint32_t* out) {
  if (!runLength) {
    DecodeStored(data.data(), pixel, place, out);
    return true;
  }
  return WalkTargaPackets(data, std::uint64_t{place.width} * place.height, Pixel::kBytes,
                          PacketPlacer<Pixel>(pixel, place, out));
}

// The header's pairing of image type, depth and colour map, as the format
// defines them.
DecodeResult CheckHeader(const TargaHeader& header) {
  if (header.colorMapType > 1 || header.width == 0 || header.height == 0) return DecodeResult::kBadHeader;
  const unsigned bits = header.pixelBits;
  switch (header.type) {
    case kTargaColorMapped:
    case kTargaRunLengthColorMapped:
      if (header.colorMapType != 1 || header.mapLength == 0) return DecodeResult::kBadHeader;
      if (bits != 8 && bits != 16) return DecodeResult::kBadHeader;
      if (header.entryBits != 15 && header.entryBits != 16 && header.entryBits != 24 && header.entryBits != 32) {
        return DecodeResult::kUnsupported;
      }
      return DecodeResult::kDecoded;
    case kTargaTrueColor:
    case kTargaRunLengthTrueColor:
      return bits == 15 || bits == 16 || bits == 24 || bits == 32 ? DecodeResult::kDecoded : DecodeResult::kBadHeader;
    case kTargaGrey:
    case kTargaRunLengthGrey: return bits == 8 || bits == 16 ? DecodeResult::kDecoded : DecodeResult::kBadHeader;
    default: return DecodeResult::kUnsupported;
  }
}

// Whether the file can hold what the header claims, before any memory is set
// aside for it: the image ID, the colour map, and every pixel stored or the
// fewest packets that could give them.
bool HoldsClaim(std::span<const std::uint8_t> bytes, const TargaHeader& header) {
  const std::size_t start = header.PixelsStart();
  if (start > bytes.size()) return false;
  const std::uint64_t available = bytes.size() - start;
  const std::uint64_t pixels = header.Size().Pixels();
  return header.IsRunLength() ? TargaPacketBytesAtLeast(pixels, header.PixelBytes()) <= available
                              : pixels * header.PixelBytes() <= available;
}

bool Decode(std::span<const std::uint8_t> bytes, const TargaHeader& header, PixelImage& image) {
  const Placement place{header.width, header.height, header.TopOrigin(), header.RightOrigin()};
  const bool runLength = header.IsRunLength();
  const std::span<const std::uint8_t> data = bytes.subspan(header.PixelsStart());
  std::uint32_t* out = image.pixels.data();
  switch (header.Kind()) {
    case kTargaColorMapped: {
      const std::span<const std::uint8_t> map = bytes.subspan(header.MapStart(), header.MapBytes());
      if (header.pixelBits == 8) {
        const std::vector<std::uint32_t> colors = MapColors(map, header, 256);
        return DecodePixels(data, runLength, IndexedPixel{colors.data()}, place, out);
      }
      // 16-bit values: as many colours as the map reaches.
      const std::vector<std::uint32_t> colors =
          MapColors(map, header, std::size_t{header.firstEntry} + header.mapLength);
      return DecodePixels(data, runLength, WideIndexedPixel{colors.data(), colors.size()}, place, out);
    }
    case kTargaGrey: {
      if (header.pixelBits == 16) return DecodePixels(data, runLength, GreyAlphaPixel{}, place, out);
      const Colors colors = GreyColors();
      return DecodePixels(data, runLength, IndexedPixel{colors.data()}, place, out);
    }
    default:
      switch (header.pixelBits) {
        case 15:
        case 16: return DecodePixels(data, runLength, HighColorPixel{}, place, out);
        case 24: return DecodePixels(data, runLength, TrueColorPixel{}, place, out);
        default: return DecodePixels(data, runLength, AlphaPixel{}, place, out);
      }
  }
}

}  // namespace

DecodeResult DecodeTarga(std::span<const std::uint8_t> bytes, PixelImage& image) {
  ReleaseImage(image);
  TargaHeader header;
  if (!ReadTargaHeader(bytes, header)) return DecodeResult::kCutShort;
  const DecodeResult checked = CheckHeader(header);
  if (checked != DecodeResult::kDecoded) return checked;
  if (header.Size().Pixels() > kMaxPixels) return DecodeResult::kTooLarge;
  if (!HoldsClaim(bytes, header)) return DecodeResult::kCutShort;
  const DecodeResult sized = SizePixelArray(image, header.width, header.height);
  if (sized != DecodeResult::kDecoded) return sized;
  if (!Decode(bytes, header, image)) {
    ReleaseImage(image);
    return DecodeResult::kCutShort;
  }
  return DecodeResult::kDecoded;
}

}  // namespace morvex

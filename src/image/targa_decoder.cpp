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

// How one stored pixel becomes a word, and how many bytes it has in the file.
struct PixelFormat {
  std::size_t fileBytes = 0;
  std::size_t rowBytes = 0;  // a row's bytes in the library's bitmap, which bound its run-length reader
  std::array<std::uint32_t, 256> colors{};
  std::uint32_t (*word)(const PixelFormat&, const std::uint8_t*) = nullptr;
};

std::uint32_t MappedWord(const PixelFormat& format, const std::uint8_t* pixel) { return format.colors[*pixel]; }
std::uint32_t HighColorWord(const PixelFormat&, const std::uint8_t* pixel) {
  return Word555(pixel[0] | static_cast<std::uint32_t>(pixel[1]) << 8);
}
std::uint32_t TrueColorWord(const PixelFormat&, const std::uint8_t* pixel) {
  return kOpaque | std::uint32_t{pixel[2]} << 16 | std::uint32_t{pixel[1]} << 8 | pixel[0];
}
std::uint32_t AlphaWord(const PixelFormat&, const std::uint8_t* pixel) {
  return std::uint32_t{pixel[3]} << 24 | std::uint32_t{pixel[2]} << 16 | std::uint32_t{pixel[1]} << 8 | pixel[0];
}

// Places pixels in stored order, the first row at the bottom unless the origin
// is at the top, each row from the left unless it is at the right.
class PixelPlacer {
 public:
  PixelPlacer(PixelImage& image, std::uint8_t descriptor)
      : image_(image),
        width_(static_cast<std::size_t>(image.width)),
        height_(static_cast<std::size_t>(image.height)),
        top_((descriptor & kTopOrigin) != 0),
        right_((descriptor & kRightOrigin) != 0) {}

  std::uint32_t* Row(std::size_t storedRow) {
    return image_.pixels.data() + (top_ ? height_ - 1 - storedRow : storedRow) * width_;
  }
  std::size_t Column(std::size_t storedColumn) const { return right_ ? width_ - 1 - storedColumn : storedColumn; }

 private:
  PixelImage& image_;
  std::size_t width_;
  std::size_t height_;
  bool top_;
  bool right_;
};

void DecodeStored(std::span<const std::uint8_t> bytes, std::size_t start, const PixelFormat& format,
                  PixelImage& image, PixelPlacer& placer) {
  const auto width = static_cast<std::size_t>(image.width);
  const std::size_t lineBytes = width * format.fileBytes;
  std::vector<std::uint8_t> scratch(lineBytes);
  for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
    const std::span<const std::uint8_t> line = BytesOrZeros(bytes, start + y * lineBytes, lineBytes, scratch);
    std::uint32_t* row = placer.Row(y);
    for (std::size_t x = 0; x < width; ++x) row[placer.Column(x)] = format.word(format, &line[x * format.fileBytes]);
  }
}

// Packets run on from row to row. A packet that would reach past the end of the
// library's bitmap, whose rows are padded to four bytes, ends the picture there,
// leaving the rest as it was; pixels of the last packet that land in the last
// row's padding are dropped.
void DecodeRunLength(std::span<const std::uint8_t> bytes, std::size_t start, const PixelFormat& format,
                     PixelImage& image, PixelPlacer& placer) {
  const auto width = static_cast<std::size_t>(image.width);
  const auto height = static_cast<std::size_t>(image.height);
  const std::size_t pitch = (format.rowBytes + 3) & ~std::size_t{3};
  const std::size_t pixelBytes = format.rowBytes / width;
  ByteReader reader(bytes);
  if (!reader.Seek(start)) return;
  std::size_t x = 0, y = 0;
  std::array<std::uint8_t, 4> pixel{};
  const std::span<std::uint8_t> pixelSpan(pixel.data(), format.fileBytes);
  std::uint32_t* row = placer.Row(0);
  const auto place = [&](std::uint32_t word) {
    if (y >= height) return;
    row[placer.Column(x)] = word;
    if (++x == width) {
      x = 0;
      if (++y < height) row = placer.Row(y);
    }
  };
  while (y < height) {
    std::uint8_t packet = 0;
    if (!reader.ReadU8(packet)) return;
    const std::size_t count = (packet & kCountMask) + 1u;
    if (y * pitch + x * pixelBytes + count * pixelBytes > height * pitch) return;
    if ((packet & kRepeatFlag) != 0) {
      if (!reader.ReadBytes(pixelSpan)) return;
      const std::uint32_t word = format.word(format, pixel.data());
      for (std::size_t i = 0; i < count; ++i) place(word);
    } else {
      for (std::size_t i = 0; i < count; ++i) {
        if (!reader.ReadBytes(pixelSpan)) return;
        place(format.word(format, pixel.data()));
      }
    }
  }
}

bool IsRunLength(std::uint8_t type) { return type >= kRunLengthColorMapped; }

// The depth and type decide the pixel format and where the pixels begin: 8-bit
// ones after a colour map counted in whole bytes, 15- and 16-bit ones after a map
// counted in whole entries, 24- and 32-bit ones right after the image ID, over
// any colour map. Other pairings are refused.
bool ChooseFormat(std::span<const std::uint8_t> bytes, const TargaHeader& header, PixelFormat& format,
                  std::size_t& start) {
  const std::size_t idEnd = kTargaHeaderSize + header.idLength;
  const std::uint8_t type = header.type;
  const std::size_t width = header.width;
  start = idEnd;
  switch (header.pixelBits) {
    case 8: {
      if (type != kColorMapped && type != kGrey && type != kRunLengthColorMapped && type != kRunLengthGrey) {
        return false;
      }
      const std::size_t mapBytes =
          header.colorMapType == 0 ? 0 : std::size_t{header.mapLength} * header.entryBits / 8;
      format.colors = Colors(bytes, header, idEnd, mapBytes);
      format.fileBytes = 1;
      format.rowBytes = width;
      format.word = MappedWord;
      start = idEnd + mapBytes;
      return true;
    }
    case 15:
    case 16:
      if (type != kTrueColor && type != kRunLengthTrueColor) return false;
      if (header.colorMapType != 0) start += std::size_t{header.mapLength} * ((header.entryBits + 7u) / 8u);
      format.fileBytes = 2;
      format.rowBytes = width * 2;
      format.word = HighColorWord;
      return true;
    case 24:
    case 32:
      if (type != kTrueColor && type != kRunLengthTrueColor) return false;
      format.fileBytes = header.pixelBits / 8u;
      format.rowBytes = width * format.fileBytes;
      format.word = header.pixelBits == 24 ? TrueColorWord : AlphaWord;
      return true;
    default: return false;
  }
}

// Where the run-length reader leaves pixels unwritten, the library's bitmap holds
// zeros: index 0 for 8 bits, black for 16 and 24, and transparent black for 32.
std::uint32_t ZeroWord(const PixelFormat& format) {
  constexpr std::array<std::uint8_t, 4> zeros{};
  return format.word(format, zeros.data());
}

}  // namespace

DecodeResult DecodeTarga(std::span<const std::uint8_t> bytes, PixelImage& image) {
  ReleaseImage(image);
  TargaHeader header;
  if (!ReadHeader(bytes, header) || (!HasSignature(bytes) && !HeaderMakesSense(header))) {
    return DecodeResult::kUnreadable;
  }
  ImageSize size;
  if (ReadImageHeaderSize(ImageKind::kTarga, bytes, size) != kHeaderSizeRead) return DecodeResult::kUnreadable;
  if (size.Pixels() > kMaxPixels) return DecodeResult::kTooLarge;
  if (!TargaFileIsWhole(bytes) || header.width == 0 || header.height == 0) return DecodeResult::kUnreadable;

  try {
    PixelFormat format;
    std::size_t start = 0;
    if (!ChooseFormat(bytes, header, format, start)) return DecodeResult::kUnreadable;
    const DecodeResult sized = SizePixelArray(image, header.width, header.height, ZeroWord(format));
    if (sized != DecodeResult::kDecoded) return sized;
    PixelPlacer placer(image, header.descriptor);
    if (IsRunLength(header.type)) {
      DecodeRunLength(bytes, start, format, image, placer);
    } else {
      DecodeStored(bytes, start, format, image, placer);
    }
  } catch (const std::bad_alloc&) {
    ReleaseImage(image);
    return DecodeResult::kNoMemory;
  }
  return DecodeResult::kDecoded;
}

}  // namespace morvex

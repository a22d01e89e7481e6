#include "image/png_decoder.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "image/png_chunks.h"
#include "image/png_unfilter.h"

namespace morvex {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
// Inflating the whole stream at once takes a buffer of its own beside the
// pixels: allowed up to a quarter of the pixel array, or this much for smaller
// pictures. Beyond it the stream is inflated row by row.
constexpr std::size_t kWholeInflateFloor = 16 * kMiB;
// The zlib header's window size field for a 32 KiB window, the largest.
constexpr std::uint8_t kLargestWindow = 7;
// Deflate codes at best 258 bytes in 2 bits: no stream inflates to more than
// this many times its length (and a few blocks' worth).
constexpr std::size_t kMostInflation = 1032;
constexpr std::size_t kInflationSlack = 1024;

// An Adam7 pass, or the whole picture when not interlaced.
struct Pass {
  std::uint32_t x0, y0, dx, dy;
};
constexpr std::array<Pass, 1> kWholePicture = {{{0, 0, 1, 1}}};
constexpr std::array<Pass, 7> kAdam7 = {
    {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};

std::uint32_t PassSide(std::uint32_t side, std::uint32_t start, std::uint32_t step) {
  return side > start ? (side - start + step - 1) / step : 0;
}

std::span<const Pass> Passes(const PngHeader& header) {
  if (header.interlaced) return kAdam7;
  return kWholePicture;
}

std::size_t RowBytes(const PngHeader& header, std::uint32_t width) {
  return (std::size_t{width} * header.BitsPerPixel() + 7) / 8;
}

// The filtered stream's length: a filter byte and the samples of every row of every pass.
std::size_t InflatedSize(const PngHeader& header) {
  std::size_t total = 0;
  for (const Pass& pass : Passes(header)) {
    const std::uint32_t width = PassSide(header.width, pass.x0, pass.dx);
    const std::uint32_t height = PassSide(header.height, pass.y0, pass.dy);
    if (width != 0 && height != 0) total += height * (1 + RowBytes(header, width));
  }
  return total;
}

// Gamma correction against a 2.2 display, computed as the PNG library computes
// it, in units of 1/100000: 0 when the file's gamma is near enough to 1/2.2.
constexpr double kDisplayGamma = 220000;

bool Significant(double gamma) { return gamma < 95000 || gamma > 105000; }

std::int32_t CorrectionExponent(std::int32_t fileGamma) {
  if (fileGamma == 0) return 0;
  // The library hands the value out as a fraction and takes it back.
  double file = fileGamma * 0.00001;
  if (file > 0 && file < 128) file *= 100000;
  file = std::floor(file + 0.5);
  const double product = std::floor(file * kDisplayGamma / 100000 + 0.5);
  if (product <= 2147483647.0 && !Significant(product)) return 0;
  const double exponent = std::floor(1e15 / file / kDisplayGamma + 0.5);
  return Significant(exponent) ? static_cast<std::int32_t>(exponent) : 0;
}

// How each sample becomes words.
enum class Layout { kLookup, kGrey16, kGreyAlpha8, kGreyAlpha16, kRgb8, kRgb16, kRgba8, kRgba16 };

struct Converter {
  Layout layout = Layout::kLookup;
  unsigned depth = 8;
  std::array<std::uint32_t, 256> lookup{};  // the word for each sample value of up to 8 bits
  std::array<std::uint8_t, 256> gamma8{};
  bool corrected = false;             // gamma8 is not the identity
  std::vector<std::uint8_t> gamma16;  // the corrected high byte of each 16-bit value; empty without correction
  bool keyed = false;                 // a tRNS colour turns matching pixels transparent
  std::array<std::uint16_t, 3> key{};

  std::uint8_t High(std::uint32_t value) const {
    return gamma16.empty() ? static_cast<std::uint8_t>(value >> 8) : gamma16[value];
  }
};

std::uint32_t Word(std::uint32_t alpha, std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return alpha << 24 | red << 16 | green << 8 | blue;
}

std::uint32_t Grey(std::uint32_t alpha, std::uint32_t grey) { return Word(alpha, grey, grey, grey); }

void BuildGammaTables(std::int32_t exponent, bool wide, Converter& c) {
  for (unsigned i = 0; i < 256; ++i) c.gamma8[i] = static_cast<std::uint8_t>(i);
  if (exponent == 0) return;
  c.corrected = true;
  const double power = exponent * 0.00001;
  for (unsigned i = 1; i < 255; ++i) {
    c.gamma8[i] = static_cast<std::uint8_t>(std::floor(255 * std::pow(i / 255.0, power) + 0.5));
  }
  if (!wide) return;
  c.gamma16.resize(65536);
  for (unsigned v = 0; v < 65536; ++v) {
    const double corrected = std::floor(65535.0 * std::pow(v / 65535.0, power) + 0.5);
    c.gamma16[v] = static_cast<std::uint8_t>(static_cast<unsigned>(corrected) >> 8);
  }
}

// Palette pictures: the palette, gamma-corrected, with the tRNS alphas.
// Indices past the palette are opaque black.
void BuildPaletteLookup(const PngChunks& chunks, Converter& c) {
  const unsigned count = 1u << chunks.header.depth;
  for (unsigned i = 0; i < count; ++i) {
    const std::uint32_t alpha = i < chunks.transparencyLength ? chunks.transparency[i] : 255;
    if (i < chunks.paletteEntries) {
      const std::uint8_t* rgb = &chunks.palette[3 * i];
      c.lookup[i] = Word(alpha, c.gamma8[rgb[0]], c.gamma8[rgb[1]], c.gamma8[rgb[2]]);
    } else {
      c.lookup[i] = Grey(255, 0);
    }
  }
}

// Grey of up to 8 bits: each sample scaled to 8 bits, then corrected (4-bit
// ones on their own scale, 1-bit ones not at all, as they always have been). A
// tRNS key is a sample at the picture's depth: one past it matches nothing.
void BuildGreyLookup(const PngChunks& chunks, Converter& c) {
  const unsigned depth = chunks.header.depth;
  const unsigned count = 1u << depth;
  const unsigned scale = 255 / (count - 1);
  const bool keyed = chunks.transparencyLength == 2;
  const unsigned key = keyed ? (unsigned{chunks.transparency[0]} << 8 | chunks.transparency[1]) : count;
  for (unsigned v = 0; v < count; ++v) {
    const std::uint32_t alpha = v == key ? 0 : 255;
    if (keyed) {
      c.lookup[v] = Grey(alpha, c.gamma8[v * scale]);
    } else if (depth == 1) {
      c.lookup[v] = Grey(alpha, v * scale);
    } else if (depth == 4) {
      c.lookup[v] = Grey(alpha, (c.gamma8[v * scale] >> 4) * scale);
    } else {
      c.lookup[v] = Grey(alpha, c.gamma8[v * scale]);
    }
  }
}

Converter MakeConverter(const PngChunks& chunks) {
  const PngHeader& h = chunks.header;
  Converter c;
  c.depth = h.depth;
  BuildGammaTables(CorrectionExponent(chunks.gamma), h.depth == 16, c);
  const bool wide = h.depth == 16;
  switch (h.color) {
    case PngColor::kIndexed: BuildPaletteLookup(chunks, c); break;
    case PngColor::kGrey:
      if (wide) {
        c.layout = Layout::kGrey16;
        c.keyed = chunks.transparencyLength == 2;
        c.key[0] = static_cast<std::uint16_t>(chunks.transparency[0] << 8 | chunks.transparency[1]);
      } else {
        BuildGreyLookup(chunks, c);
      }
      break;
    case PngColor::kGreyAlpha: c.layout = wide ? Layout::kGreyAlpha16 : Layout::kGreyAlpha8; break;
    case PngColor::kRgb:
      c.layout = wide ? Layout::kRgb16 : Layout::kRgb8;
      c.keyed = chunks.transparencyLength == 6;
      for (std::size_t i = 0; i < 3; ++i) {
        c.key[i] = static_cast<std::uint16_t>(chunks.transparency[2 * i] << 8 | chunks.transparency[2 * i + 1]);
        // 8-bit samples meet the low byte of the key.
        if (!wide) c.key[i] &= 0xFF;
      }
      break;
    case PngColor::kRgba: c.layout = wide ? Layout::kRgba16 : Layout::kRgba8; break;
  }
  return c;
}

std::uint32_t U16(const std::uint8_t* p) { return std::uint32_t{p[0]} << 8 | p[1]; }

// One unfiltered row of `count` pixels into every `step`-th word of `out`.
void EmitRow(const Converter& c, const std::uint8_t* row, std::uint32_t count, std::uint32_t* out, std::size_t step) {
  switch (c.layout) {
    case Layout::kLookup: {
      if (c.depth == 8) {
        for (std::uint32_t i = 0; i < count; ++i) out[i * step] = c.lookup[row[i]];
        break;
      }
      const unsigned depth = c.depth;
      const unsigned mask = (1u << depth) - 1;
      for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t bit = std::size_t{i} * depth;
        const unsigned value = row[bit >> 3] >> (8 - depth - (bit & 7)) & mask;
        out[i * step] = c.lookup[value];
      }
      break;
    }
    case Layout::kGrey16:
      for (std::uint32_t i = 0; i < count; ++i, row += 2) {
        const std::uint32_t v = U16(row);
        out[i * step] = Grey(c.keyed && v == c.key[0] ? 0 : 255, c.High(v));
      }
      break;
    case Layout::kGreyAlpha8:
      for (std::uint32_t i = 0; i < count; ++i, row += 2) out[i * step] = Grey(row[1], c.gamma8[row[0]]);
      break;
    case Layout::kGreyAlpha16:
      for (std::uint32_t i = 0; i < count; ++i, row += 4) out[i * step] = Grey(row[2], c.High(U16(row)));
      break;
    case Layout::kRgb8:
      if (!c.corrected && !c.keyed) {
        for (std::uint32_t i = 0; i < count; ++i, row += 3) out[i * step] = Word(255, row[0], row[1], row[2]);
        break;
      }
      for (std::uint32_t i = 0; i < count; ++i, row += 3) {
        const bool clear = c.keyed && row[0] == c.key[0] && row[1] == c.key[1] && row[2] == c.key[2];
        out[i * step] = Word(clear ? 0 : 255, c.gamma8[row[0]], c.gamma8[row[1]], c.gamma8[row[2]]);
      }
      break;
    case Layout::kRgb16:
      for (std::uint32_t i = 0; i < count; ++i, row += 6) {
        const std::uint32_t r = U16(row), g = U16(row + 2), b = U16(row + 4);
        const bool clear = c.keyed && r == c.key[0] && g == c.key[1] && b == c.key[2];
        out[i * step] = Word(clear ? 0 : 255, c.High(r), c.High(g), c.High(b));
      }
      break;
    case Layout::kRgba8:
      if (!c.corrected) {
        for (std::uint32_t i = 0; i < count; ++i, row += 4) out[i * step] = Word(row[3], row[0], row[1], row[2]);
        break;
      }
      for (std::uint32_t i = 0; i < count; ++i, row += 4) {
        out[i * step] = Word(row[3], c.gamma8[row[0]], c.gamma8[row[1]], c.gamma8[row[2]]);
      }
      break;
    case Layout::kRgba16:
      for (std::uint32_t i = 0; i < count; ++i, row += 8) {
        out[i * step] = Word(row[6], c.High(U16(row)), c.High(U16(row + 2)), c.High(U16(row + 4)));
      }
      break;
  }
}

// Filtered rows from the whole stream, inflated at once.
class WholeStream {
 public:
  explicit WholeStream(std::span<const std::uint8_t> inflated) : inflated_(inflated) {}
  const std::uint8_t* NextRow(std::size_t length) {
    if (length > inflated_.size() - position_) return nullptr;
    const std::uint8_t* row = inflated_.data() + position_;
    position_ += length;
    return row;
  }

 private:
  std::span<const std::uint8_t> inflated_;
  std::size_t position_ = 0;
};

// Filtered rows inflated one at a time from the IDAT chunks, as the PNG library
// reads them: each row in one call, the window the stream's header asks for.
class RowStream {
 public:
  explicit RowStream(const std::vector<std::span<const std::uint8_t>>& data) : data_(data) {}
  ~RowStream() {
    if (open_) inflateEnd(&stream_);
  }
  RowStream(const RowStream&) = delete;
  RowStream& operator=(const RowStream&) = delete;

  // zlib fails to set up only for want of memory.
  void Open(std::size_t longestRow) {
    row_.resize(longestRow);
    open_ = inflateInit2(&stream_, 0) == Z_OK;
    if (!open_) throw std::bad_alloc();
  }
  const std::uint8_t* NextRow(std::size_t length) {
    stream_.next_out = row_.data();
    stream_.avail_out = static_cast<uInt>(length);
    while (stream_.avail_out > 0) {
      if (stream_.avail_in == 0) {
        if (next_ == data_.size()) return nullptr;
        const std::span<const std::uint8_t> chunk = data_[next_++];
        stream_.next_in = const_cast<Bytef*>(chunk.data());  // zlib's input is not const, but is only read
        stream_.avail_in = static_cast<uInt>(chunk.size());
        continue;
      }
      const int status = inflate(&stream_, Z_NO_FLUSH);
      if (status == Z_STREAM_END) return stream_.avail_out == 0 ? row_.data() : nullptr;
      if (status != Z_OK) return nullptr;
    }
    return row_.data();
  }

 private:
  const std::vector<std::span<const std::uint8_t>>& data_;
  std::size_t next_ = 0;
  z_stream stream_{};
  bool open_ = false;
  std::vector<std::uint8_t> row_;
};

// Every pass's rows, unfiltered and converted into the picture.
template <typename Source>
bool DecodeRows(const PngHeader& header, const Converter& converter, Source& source, PixelImage& image) {
  const std::size_t longest = RowBytes(header, header.width);
  const std::size_t bpp = std::max<std::size_t>(1, header.BitsPerPixel() / 8);
  std::vector<std::uint8_t> prior(longest), current(longest);
  const std::size_t width = header.width;
  for (const Pass& pass : Passes(header)) {
    const std::uint32_t passWidth = PassSide(header.width, pass.x0, pass.dx);
    const std::uint32_t passHeight = PassSide(header.height, pass.y0, pass.dy);
    if (passWidth == 0 || passHeight == 0) continue;
    const std::size_t length = RowBytes(header, passWidth);
    std::fill_n(prior.begin(), length, std::uint8_t{0});
    for (std::uint32_t r = 0; r < passHeight; ++r) {
      const std::uint8_t* row = source.NextRow(length + 1);
      if (row == nullptr || row[0] >= kPngFilterCount) return false;
      UnfilterPngRow(row[0], row + 1, prior.data(), current.data(), length, bpp);
      const std::size_t y = pass.y0 + std::size_t{r} * pass.dy;
      std::uint32_t* out = image.pixels.data() + (header.height - 1 - y) * width + pass.x0;
      EmitRow(converter, current.data(), passWidth, out, pass.dx);
      std::swap(prior, current);
    }
  }
  return true;
}

std::size_t CompressedSize(const PngChunks& chunks) {
  std::size_t total = 0;
  for (const auto& chunk : chunks.data) total += chunk.size();
  return total;
}

// The stream's first byte; the stream has one.
std::uint8_t FirstByte(const PngChunks& chunks) {
  for (const auto& chunk : chunks.data) {
    if (!chunk.empty()) return chunk.front();
  }
  return 0;
}

struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

enum class WholeResult { kDecoded, kDamaged, kRetryByRows };

// libdeflate over the whole stream: the fast way, for streams with the largest
// window (a smaller one limits how far back the library's row-by-row inflation
// can reach) whose buffers fit the memory allowance. A stream it cannot take
// whole is left to the row-by-row path, whose verdict is the library's.
WholeResult DecodeWhole(const PngChunks& chunks, const Converter& converter, PixelImage& image) {
  const std::size_t inflatedSize = InflatedSize(chunks.header);
  const std::size_t compressedSize = CompressedSize(chunks);
  const std::size_t copied = chunks.data.size() > 1 ? compressedSize : 0;
  const std::size_t allowance = std::max(image.pixels.size() * sizeof(std::uint32_t) / 4, kWholeInflateFloor);
  if (compressedSize < 2 || inflatedSize > allowance || copied > allowance - inflatedSize ||
      (FirstByte(chunks) >> 4) != kLargestWindow) {
    return WholeResult::kRetryByRows;
  }
  std::vector<std::uint8_t> joined;
  std::span<const std::uint8_t> input = chunks.data.front();
  if (copied != 0) {
    joined.reserve(copied);
    for (const auto& chunk : chunks.data) joined.insert(joined.end(), chunk.begin(), chunk.end());
    input = joined;
  }
  const std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(libdeflate_alloc_decompressor());
  if (decompressor == nullptr) throw std::bad_alloc();
  // Left uninitialised: the inflation fills it, or its contents go unread.
  const std::unique_ptr<std::uint8_t[]> inflated(new std::uint8_t[inflatedSize]);
  std::size_t produced = 0;
  const libdeflate_result result = libdeflate_zlib_decompress(decompressor.get(), input.data(), input.size(),
                                                              inflated.get(), inflatedSize, &produced);
  if (result != LIBDEFLATE_SUCCESS) return WholeResult::kRetryByRows;
  if (produced != inflatedSize) return WholeResult::kDamaged;
  WholeStream source(std::span<const std::uint8_t>(inflated.get(), inflatedSize));
  return DecodeRows(chunks.header, converter, source, image) ? WholeResult::kDecoded : WholeResult::kDamaged;
}

bool DecodeByRows(const PngChunks& chunks, const Converter& converter, PixelImage& image) {
  RowStream source(chunks.data);
  source.Open(RowBytes(chunks.header, chunks.header.width) + 1);
  return DecodeRows(chunks.header, converter, source, image);
}

DecodeResult Decode(std::span<const std::uint8_t> bytes, PixelImage& image) {
  PngChunks chunks;
  switch (ReadPngChunks(bytes, chunks)) {
    case PngChunksResult::kRead: break;
    case PngChunksResult::kBadHeader: return DecodeResult::kBadHeader;
    case PngChunksResult::kCutShort: return DecodeResult::kCutShort;
    case PngChunksResult::kDamaged: return DecodeResult::kBadData;
    case PngChunksResult::kTooLarge: return DecodeResult::kTooLarge;
  }
  // A stream too short to hold the picture is refused before its array is made.
  if (InflatedSize(chunks.header) / kMostInflation > CompressedSize(chunks) + kInflationSlack) {
    return DecodeResult::kCutShort;
  }
  const Converter converter = MakeConverter(chunks);
  image.pixels.resize(std::size_t{chunks.header.width} * chunks.header.height);
  image.width = static_cast<std::int32_t>(chunks.header.width);
  image.height = static_cast<std::int32_t>(chunks.header.height);
  switch (DecodeWhole(chunks, converter, image)) {
    case WholeResult::kDecoded: return DecodeResult::kDecoded;
    case WholeResult::kDamaged: return DecodeResult::kBadData;
    case WholeResult::kRetryByRows: break;
  }
  return DecodeByRows(chunks, converter, image) ? DecodeResult::kDecoded : DecodeResult::kBadData;
}

}  // namespace

DecodeResult DecodePng(std::span<const std::uint8_t> bytes, PixelImage& image) {
  ReleaseImage(image);
  DecodeResult result = DecodeResult::kBadData;
  try {
    result = Decode(bytes, image);
  } catch (const std::bad_alloc&) {
    result = DecodeResult::kNoMemory;
  }
  if (result != DecodeResult::kDecoded) ReleaseImage(image);
  return result;
}

}  // namespace morvex

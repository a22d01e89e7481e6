#include "image/gif_decoder.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

#include "bytes/little_endian.h"
#include "formats/gif_file.h"

namespace morvex {
namespace {

// LZW codes have at most 12 bits.
constexpr int kWidestCode = 12;
constexpr int kCodeLimit = 1 << kWidestCode;
// A pixel has at most 8 bits, and so the minimum code size.
constexpr std::uint8_t kWidestCodeSize = 8;

constexpr std::array<std::uint32_t, 4> kInterlaceStart = {0, 4, 2, 1};
constexpr std::array<std::uint32_t, 4> kInterlaceStep = {8, 8, 4, 2};

// A byte at `at`, or 0 past the end.
std::uint8_t ByteAt(std::span<const std::uint8_t> bytes, std::size_t at) { return at < bytes.size() ? bytes[at] : 0; }

// The data sub-blocks' bytes from the reader's position on, up to their
// terminator or the end of the file; the reader is left where it was.
std::uint64_t DataLength(ByteReader reader) {
  std::uint64_t total = 0;
  std::uint8_t length = 0;
  while (reader.ReadU8(length) && length != 0) {
    total += length;
    if (!reader.Skip(length)) break;
  }
  return total;
}

// The most pixels `bytes` of codes can give: each code has at least one bit
// more than the minimum code size, and the n-th code after a clear spells at
// most n + 1 indices, the table's longest string at most the table's size.
std::uint64_t MostPixels(std::uint64_t bytes, std::uint8_t codeSize) {
  const std::uint64_t codes = bytes * 8 / (codeSize + 1u);
  constexpr std::uint64_t kLongest = kCodeLimit;
  if (codes <= kLongest) return codes * (codes + 3) / 2;
  return kLongest * (kLongest + 3) / 2 + (codes - kLongest) * kLongest;
}

// An LZW decoder whose strings are kept as a prefix code and a last byte, with
// each string's length and first byte beside them. A code that has no string
// yet (one past the next entry, or the next entry straight after a clear, when
// there is no string to make it from) ends the image, as does the end code.
class LzwDecoder {
 public:
  explicit LzwDecoder(int minimumCodeSize)
      : minimumCodeSize_(minimumCodeSize), clearCode_(1 << minimumCodeSize), endCode_(clearCode_ + 1) {
    // The roots never change: their lengths and first bytes are looked up
    // like those of any other string.
    for (int code = 0; code < clearCode_; ++code) {
      length_[static_cast<std::size_t>(code)] = 1;
      first_[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(code);
    }
    Clear();
  }

  bool done() const { return done_; }
  // Set when a code had no string: the data is broken, not short.
  bool broken() const { return broken_; }

  // Feeds one data sub-block to `emit`, a PixelSink.
  template <typename Emit>
  void Feed(std::span<const std::uint8_t> block, Emit& emit) {
    for (std::uint8_t byte : block) {
      if (done_) return;
      partial_ |= std::uint32_t{byte} << partialBits_;
      partialBits_ += 8;
      while (partialBits_ >= codeSize_ && !done_) {
        const int code = static_cast<int>(partial_ & static_cast<std::uint32_t>(codeMask_));
        partial_ >>= codeSize_;
        partialBits_ -= codeSize_;
        Take(code, emit);
      }
    }
  }

 private:
  static constexpr int kNone = kCodeLimit;

  void Clear() {
    nextCode_ = endCode_ + 1;
    codeSize_ = minimumCodeSize_ + 1;
    codeMask_ = (1 << codeSize_) - 1;
    oldCode_ = kNone;
  }

  std::size_t Length(int code) const { return length_[static_cast<std::size_t>(code)]; }
  std::uint8_t First(int code) const { return first_[static_cast<std::size_t>(code)]; }

  // The string of `code`, whose length is `length`, as put(position, byte)
  // calls from its last byte back.
  template <typename Put>
  void Spell(int code, std::size_t length, Put put) const {
    std::size_t at = length;
    while (code > endCode_) {
      put(--at, suffix_[static_cast<std::size_t>(code)]);
      code = prefix_[static_cast<std::size_t>(code)];
    }
    put(0, static_cast<std::uint8_t>(code));
  }

  // The next entry: the previous code's string and the first byte of this
  // one's, which for the next entry itself is the previous string's first.
  void Define(int code) {
    const auto at = static_cast<std::size_t>(nextCode_);
    prefix_[at] = static_cast<std::uint16_t>(oldCode_);
    suffix_[at] = First(code == nextCode_ ? oldCode_ : code);
    length_[at] = static_cast<std::uint16_t>(Length(oldCode_) + 1);
    first_[at] = First(oldCode_);
  }

  template <typename Emit>
  void Take(int code, Emit& emit) {
    if (code == clearCode_) {
      Clear();
      return;
    }
    if (code == endCode_) {
      done_ = true;
      return;
    }
    if (code > nextCode_ || (code == nextCode_ && oldCode_ == kNone)) {
      done_ = broken_ = true;
      return;
    }
    // A full table takes no more entries: its codes stay as they are until a clear.
    const bool grows = oldCode_ != kNone && nextCode_ < kCodeLimit;
    if (grows) Define(code);
    const std::size_t length = Length(code);
    // A string within the row goes straight into the picture.
    if (std::uint32_t* row = emit.Room(length)) {
      Spell(code, length, [&](std::size_t at, std::uint8_t index) { row[at] = emit.Word(index); });
      emit.Advance(length);
    } else {
      Spell(code, length, [&](std::size_t at, std::uint8_t index) { spelled_[at] = index; });
      emit.Put(spelled_.data(), length);
    }
    if (emit.full()) done_ = true;
    // The code size grows once the next entry's code no longer fits in it: for
    // a minimum code size of 1 that is straight after the first code, as the
    // next entry, 4, already needs 3 bits.
    if (grows) ++nextCode_;
    if (nextCode_ > codeMask_ && codeSize_ < kWidestCode) {
      ++codeSize_;
      codeMask_ = (1 << codeSize_) - 1;
    }
    oldCode_ = code;
  }

  const int minimumCodeSize_;
  const int clearCode_;
  const int endCode_;
  int nextCode_ = 0;
  int codeSize_ = 0;
  int codeMask_ = 0;
  int oldCode_ = kNone;
  std::uint32_t partial_ = 0;
  int partialBits_ = 0;
  bool done_ = false;
  bool broken_ = false;
  std::array<std::uint16_t, kCodeLimit> prefix_{};
  std::array<std::uint8_t, kCodeLimit> suffix_{};
  std::array<std::uint8_t, kCodeLimit> first_{};
  std::array<std::uint16_t, kCodeLimit> length_{};
  std::array<std::uint8_t, kCodeLimit> spelled_{};
};

// Places decoded indices: rows top to bottom, or in the four interlace passes.
class PixelSink {
 public:
  PixelSink(PixelImage& image, const std::array<std::uint32_t, 256>& words, unsigned mask, bool interlaced)
      : image_(image),
        words_(words),
        mask_(mask),
        interlaced_(interlaced),
        width_(static_cast<std::uint32_t>(image.width)),
        height_(static_cast<std::uint32_t>(image.height)) {}

  bool full() const { return full_; }
  std::uint32_t Word(std::uint8_t index) const { return words_[index & mask_]; }
  // Where `count` indices go when the current row has room for all of them;
  // Advance(count) then moves past them.
  std::uint32_t* Room(std::size_t count) const { return !full_ && count <= width_ - x_ ? Row() + x_ : nullptr; }
  void Advance(std::size_t count) {
    x_ += static_cast<std::uint32_t>(count);
    if (x_ == width_) NextRow();
  }
  // Places `count` indices, or as many as the picture has room for.
  void Put(const std::uint8_t* indices, std::size_t count) {
    while (count != 0 && !full_) {
      const std::size_t run = std::min<std::size_t>(count, width_ - x_);
      std::uint32_t* out = Row() + x_;
      for (std::size_t i = 0; i < run; ++i) out[i] = Word(indices[i]);
      indices += run;
      count -= run;
      Advance(run);
    }
  }

 private:
  std::uint32_t* Row() const { return image_.pixels.data() + (height_ - 1 - y_) * std::size_t{width_}; }
  void NextRow() {
    x_ = 0;
    if (interlaced_) {
      // A pass that starts past the last row has no rows: a 3-row picture has
      // row 0 in the first pass, none in the second, rows 2 and 1 in the others.
      y_ += kInterlaceStep[pass_];
      while (y_ >= height_ && ++pass_ < kInterlaceStart.size()) y_ = kInterlaceStart[pass_];
    } else {
      ++y_;
    }
    full_ = y_ >= height_;
  }

  PixelImage& image_;
  const std::array<std::uint32_t, 256>& words_;
  const unsigned mask_;
  const bool interlaced_;
  const std::uint32_t width_;
  const std::uint32_t height_;
  std::uint32_t x_ = 0;
  std::uint32_t y_ = 0;
  std::size_t pass_ = 0;
  bool full_ = false;
};

std::uint32_t Word(std::uint32_t alpha, const std::uint8_t* rgb) {
  return alpha << 24 | std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2];
}

// The picture is held, as it always has been, at 1, 4 or 8 bits as its colour table is
// long; entries past the table are black below 8 bits and grey at 8, and a
// file without any table gets the grey ramp.
unsigned HeldBits(std::size_t entries) {
  if (entries == 0) return 8;
  if (entries <= 2) return 1;
  return entries <= 16 ? 4 : 8;
}

DecodeResult Decode(std::span<const std::uint8_t> bytes, PixelImage& image) {
  GifLayout layout;
  if (!LooksLikeGif(bytes) || !WalkGif(bytes, layout) || layout.end == GifEnd::kUnknownBlock) {
    return DecodeResult::kBadHeader;
  }
  if (layout.largest.Pixels() > kMaxPixels) return DecodeResult::kTooLarge;
  // The whole file is walked before a pixel is decoded.
  if (layout.end == GifEnd::kCutShort) return DecodeResult::kCutShort;
  if (!layout.first) return DecodeResult::kBadHeader;
  const GifImage& first = *layout.first;
  const std::uint16_t width = first.width, height = first.height;
  if (width == 0 || height == 0) return DecodeResult::kBadHeader;

  ByteReader reader(bytes);
  std::size_t tableAt = 0, entries = 0;
  if (first.table != 0) {
    tableAt = first.table;
    entries = GifColorTableEntries(first.flags);
  } else if (layout.globalTable != 0) {
    tableAt = layout.globalTable;
    entries = layout.globalEntries;
  }
  if (!reader.Seek(first.codeSize)) return DecodeResult::kCutShort;
  const unsigned bits = HeldBits(entries);
  const std::size_t held = std::size_t{1} << bits;
  std::size_t transparent = held;
  if (first.control != 0 && (ByteAt(bytes, first.control + 1) & kGifTransparentFlag) != 0) {
    transparent = ByteAt(bytes, first.control + 4);
  }
  std::array<std::uint32_t, 256> words{};
  for (std::size_t i = 0; i < held; ++i) {
    const std::uint32_t alpha = i == transparent ? 0 : 255;
    if (i < entries) {
      const std::uint8_t rgb[3] = {ByteAt(bytes, tableAt + 3 * i), ByteAt(bytes, tableAt + 3 * i + 1),
                                   ByteAt(bytes, tableAt + 3 * i + 2)};
      words[i] = Word(alpha, rgb);
    } else {
      const auto grey = static_cast<std::uint8_t>(bits == 8 ? i : 0);
      const std::uint8_t rgb[3] = {grey, grey, grey};
      words[i] = Word(alpha, rgb);
    }
  }

  std::uint8_t codeSize = 0;
  if (!reader.ReadU8(codeSize)) return DecodeResult::kCutShort;
  if (codeSize == 0 || codeSize > kWidestCodeSize) return DecodeResult::kBadHeader;
  if (MostPixels(DataLength(reader), codeSize) < std::uint64_t{width} * height) return DecodeResult::kCutShort;
  image.width = width;
  image.height = height;
  image.pixels.assign(std::size_t{width} * height, words[0]);
  LzwDecoder decoder(codeSize);
  PixelSink sink(image, words, static_cast<unsigned>(held - 1), (first.flags & kGifInterlacedFlag) != 0);
  std::uint8_t length = 0;
  while (reader.ReadU8(length) && length != 0) {
    const std::size_t at = reader.Position();
    if (!reader.Skip(length)) return DecodeResult::kCutShort;
    decoder.Feed(bytes.subspan(at, length), sink);
  }
  // Codes that end before the last pixel leave the picture short.
  if (sink.full()) return DecodeResult::kDecoded;
  return decoder.broken() ? DecodeResult::kBadData : DecodeResult::kCutShort;
}

}  // namespace

DecodeResult DecodeGif(std::span<const std::uint8_t> bytes, PixelImage& image) {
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

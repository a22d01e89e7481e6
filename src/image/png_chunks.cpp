#include "image/png_chunks.h"

#include <libdeflate.h>

#include <algorithm>

#include "bytes/little_endian.h"
#include "image/pixel_image.h"

namespace morvex {
namespace {

constexpr std::uint32_t kPaletteTag = PngTag("PLTE");
constexpr std::uint32_t kDataTag = PngTag("IDAT");
constexpr std::uint32_t kEndTag = PngTag("IEND");
constexpr std::uint32_t kTransparencyTag = PngTag("tRNS");
constexpr std::uint32_t kGammaTag = PngTag("gAMA");
constexpr std::uint32_t kStandardRgbTag = PngTag("sRGB");
constexpr std::uint32_t kProfileTag = PngTag("iCCP");
// Bit 5 of a type's first letter: lower case marks a chunk a decoder may skip.
constexpr std::uint32_t kAncillaryBit = 0x20000000;

constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;
// The PNG library's default limit: the longest chunk other than IDAT it accepts.
constexpr std::uint32_t kMaxChunkBytes = 8000000;
// gAMA values the library accepts, and the one an sRGB chunk stands for.
constexpr std::int32_t kMinGamma = 16;
constexpr std::int32_t kMaxGamma = 625000000;
constexpr std::int32_t kStandardRgbGamma = 45455;
constexpr std::uint8_t kRenderingIntents = 4;
constexpr std::size_t kMinProfileLength = 14;

// A failed CRC is only noted here, since what it leads to depends on the chunk's type.
struct Chunk {
  std::uint32_t type = 0;
  std::span<const std::uint8_t> data;
  bool intact = false;  // its CRC matches
};

// The big-endian word `bytes` start with; they hold four.
std::uint32_t U32Big(std::span<const std::uint8_t> bytes) {
  ByteReader reader(bytes);
  std::uint32_t value = 0;
  return reader.ReadU32Big(value) ? value : 0;
}

bool IsLetter(std::uint32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool HasValidName(std::uint32_t type) {
  for (int shift = 0; shift < 32; shift += 8) {
    if (!IsLetter(type >> shift & 0xFF)) return false;
  }
  return true;
}

// The longest IDAT the library takes: the filtered image and the deflate
// overhead of its rows, or the general limit if that is more.
std::uint64_t MaxDataLength(const PngHeader& header) {
  // An upper estimate of a filtered row: samples under 8 bits count as a whole byte, 1 is the
  // filter byte, and interlacing adds 6. For 4000 x 3000 RGBA at 8 bits it is 16001, so the image
  // takes 48003000 bytes and the overhead of 15011 makes the limit 48018011.
  const std::uint64_t rowFactor =
      std::uint64_t{header.width} * header.Channels() * (header.depth > 8 ? 2 : 1) + 1 + (header.interlaced ? 6 : 0);
  std::uint64_t limit = kMaxChunkLength;
  if (header.height <= 0xFFFFFFFFu / rowFactor) {
    limit = header.height * rowFactor;
    limit += 6 + 5 * (limit / std::min<std::uint64_t>(rowFactor, 32566) + 1);
    limit = std::min<std::uint64_t>(limit, kMaxChunkLength);
  }
  return std::max<std::uint64_t>(limit, kMaxChunkBytes);
}

// One chunk at the reader's position; false when the file ends inside it or
// its length or name is invalid.
bool ReadChunk(ByteReader& reader, std::span<const std::uint8_t> bytes, const PngHeader* header, Chunk& chunk) {
  std::uint32_t length = 0, crc = 0;
  const std::size_t typeAt = reader.Position() + 4;
  if (!reader.ReadU32Big(length) || !reader.ReadU32Big(chunk.type)) return false;
  if (length > kMaxChunkLength || !HasValidName(chunk.type)) return false;
  const std::uint64_t limit = chunk.type == kDataTag && header != nullptr ? MaxDataLength(*header) : kMaxChunkBytes;
  if (length > limit) return false;
  const std::size_t offset = reader.Position();
  if (!(offset <= bytes.size() && length <= bytes.size() - offset)) return false;
  chunk.data = bytes.subspan(offset, length);
  if (!reader.Seek(offset + length) || !reader.ReadU32Big(crc)) return false;
  const std::uint32_t computed = libdeflate_crc32(0, bytes.data() + typeAt, length + std::size_t{4});
  chunk.intact = computed == crc;
  return true;
}

bool ReadHeader(const Chunk& chunk, PngHeader& header) {
  return chunk.intact && chunk.type == kPngHeaderTag && ParsePngHeader(chunk.data, header);
}

// The colour space chunks as far as they decide the gamma correction: a gAMA
// chunk sets the file gamma, an sRGB chunk replaces it by its own (which needs
// no correction), and contradictions leave the file without any.
struct ColorSpace {
  // In hundred-thousandths, as gAMA stores it; 0 means there is no gamma to correct by.
  std::int32_t gamma = 0;
  bool fromGammaChunk = false;
  bool fromStandardRgb = false;
  // Set by sRGB and by iCCP alike, so a second chunk of either kind is a contradiction.
  bool haveIntent = false;
  // Once set it stays, and Result gives 0 whatever was stored before.
  bool invalid = false;

  void SetGamma(std::uint32_t value) {
    if (value < kMinGamma || value > kMaxGamma || fromGammaChunk) {
      invalid = true;
      return;
    }
    if (invalid) return;
    if (fromStandardRgb) {
      // After an sRGB chunk, a gAMA value counts only when it is within about 5 percent: 45000
      // gives 101011 and is taken, 50000 gives 90910 and is ignored.
      const double ratio = static_cast<double>(gamma) * 100000.0 / value;
      if (ratio < 95000 || ratio > 105000) return;
    }
    gamma = static_cast<std::int32_t>(value);
    fromGammaChunk = true;
  }
  void SetStandardRgb(std::uint8_t intent) {
    if (invalid) return;
    if (haveIntent || intent >= kRenderingIntents) {
      invalid = true;
      return;
    }
    // Replaces a gAMA value read earlier, however far apart the two are.
    gamma = kStandardRgbGamma;
    fromStandardRgb = true;
    haveIntent = true;
  }
  void SetProfile(bool intact) {
    if (invalid) return;
    if (haveIntent || !intact) {
      invalid = true;
      return;
    }
    haveIntent = true;
  }
  std::int32_t Result() const { return invalid ? 0 : gamma; }
};

struct WalkState {
  bool paletteSeen = false;
  bool transparencySeen = false;
  bool dataSeen = false;
  bool dataEnded = false;
  ColorSpace colorSpace;
};

bool ReadPalette(const Chunk& chunk, WalkState& state, PngChunks& chunks) {
  if (!chunk.intact || state.paletteSeen) return false;
  if (state.dataSeen) return true;
  // Set even when the palette is then passed over, because PLTE also closes the stretch in which
  // colour space chunks count.
  state.paletteSeen = true;
  const PngColor color = chunks.header.color;
  if (color == PngColor::kGrey || color == PngColor::kGreyAlpha) return true;
  const std::size_t length = chunk.data.size();
  // Only an indexed picture can't do without its palette. A colour one carries on when the length
  // is too great or no multiple of 3, though an empty palette stops both.
  if (length > chunks.palette.size() || length % 3 != 0) return color != PngColor::kIndexed;
  if (length == 0) return false;
  unsigned entries = static_cast<unsigned>(length / 3);
  // At depth 2 a pixel can name 4 colours, so of 10 stored entries the first 4 are kept.
  if (color == PngColor::kIndexed) entries = std::min(entries, 1u << chunks.header.depth);
  std::copy_n(chunk.data.begin(), entries * 3, chunks.palette.begin());
  chunks.paletteEntries = entries;
  return true;
}

void ReadTransparency(const Chunk& chunk, WalkState& state, PngChunks& chunks) {
  // A tRNS that is passed over does not set this flag, so a later one can still count.
  if (state.transparencySeen) return;
  const std::size_t length = chunk.data.size();
  switch (chunks.header.color) {
    case PngColor::kGrey:
      if (length != 2) return;
      break;
    case PngColor::kRgb:
      if (length != 6) return;
      break;
    case PngColor::kIndexed:
      // An indexed picture has at most one alpha for each palette entry, so PLTE must come first
      // to give the count.
      if (!state.paletteSeen || length > chunks.paletteEntries || length == 0) return;
      break;
    case PngColor::kGreyAlpha:
    case PngColor::kRgba: return;
  }
  if (!chunk.intact) return;
  std::copy(chunk.data.begin(), chunk.data.end(), chunks.transparency.begin());
  chunks.transparencyLength = static_cast<unsigned>(length);
  state.transparencySeen = true;
}

// The colour space chunks count only before PLTE and IDAT.
void ReadColorSpace(const Chunk& chunk, WalkState& state) {
  if (state.paletteSeen || state.dataSeen) return;
  if (chunk.type == kGammaTag) {
    if (chunk.data.size() == 4 && chunk.intact) state.colorSpace.SetGamma(U32Big(chunk.data));
  } else if (chunk.type == kStandardRgbTag) {
    if (chunk.data.size() == 1 && chunk.intact) state.colorSpace.SetStandardRgb(chunk.data[0]);
  } else if (chunk.type == kProfileTag && chunk.data.size() >= kMinProfileLength) {
    // A damaged gAMA or sRGB is passed over, but a damaged iCCP goes in, and SetProfile then
    // cancels the gamma.
    state.colorSpace.SetProfile(chunk.intact);
  }
}

// One chunk after IHDR; false when it makes the file unreadable, true at IEND
// with `done` set.
bool ReadBodyChunk(const Chunk& chunk, WalkState& state, PngChunks& chunks, bool& done) {
  if (chunk.type == kDataTag) {
    if (!chunk.intact) return false;
    if (!state.dataSeen && chunks.header.color == PngColor::kIndexed && !state.paletteSeen) return false;
    if (!state.dataEnded) chunks.data.push_back(chunk.data);
    state.dataSeen = true;
    return true;
  }
  if (state.dataSeen) state.dataEnded = true;
  if (chunk.type == kPngHeaderTag) return false;
  if (chunk.type == kEndTag) {
    done = true;
    return state.dataSeen && chunk.intact;
  }
  if (chunk.type == kPaletteTag) return ReadPalette(chunk, state, chunks);
  if ((chunk.type & kAncillaryBit) == 0) return false;
  if (state.dataSeen) return true;
  if (chunk.type == kTransparencyTag) {
    ReadTransparency(chunk, state, chunks);
  } else {
    ReadColorSpace(chunk, state);
  }
  return true;
}

// Whether the chunk at `at` (its length, type and CRC around its data) reaches
// past the file's end.
bool RunsPastTheEnd(std::span<const std::uint8_t> bytes, std::size_t at) {
  constexpr std::size_t kFraming = 12;
  if (bytes.size() - at < kFraming) return true;
  return std::uint64_t{U32Big(bytes.subspan(at, 4))} + kFraming > bytes.size() - at;
}

}  // namespace

PngChunksResult ReadPngChunks(std::span<const std::uint8_t> bytes, PngChunks& chunks) {
  ByteReader reader(bytes);
  if (!LooksLikePng(bytes) || !reader.Seek(kPngSignature.size())) return PngChunksResult::kBadHeader;
  Chunk chunk;
  if (!ReadChunk(reader, bytes, nullptr, chunk) || !ReadHeader(chunk, chunks.header))
    return PngChunksResult::kBadHeader;
  if (std::uint64_t{chunks.header.width} * chunks.header.height > kMaxPixels) return PngChunksResult::kTooLarge;
  WalkState state;
  for (bool done = false; !done;) {
    const std::size_t at = reader.Position();
    if (!ReadChunk(reader, bytes, &chunks.header, chunk)) {
      return RunsPastTheEnd(bytes, at) ? PngChunksResult::kCutShort : PngChunksResult::kDamaged;
    }
    if (!ReadBodyChunk(chunk, state, chunks, done)) return PngChunksResult::kDamaged;
  }
  chunks.gamma = state.colorSpace.Result();
  return PngChunksResult::kRead;
}

}  // namespace morvex

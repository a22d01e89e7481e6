/*
 * Builds GIF files byte by byte, the same bytes for the same arguments. A recipe becomes a header,
 * an optional global table and one or two images, whose indices pass through the LZW encoder and
 * its bit packer and are then cut into sub-blocks. Two further builders share a fixed two-colour
 * head: one follows it with zero bytes, the other works out the codes of a one-colour frame
 * without an index array. Computed codes must widen exactly when a decoder's table does, since the
 * stream does not state their width.
 */
#include "support/gif_files.h"

#include <algorithm>
#include <map>
#include <random>
#include <utility>

namespace morvex::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

void PutU16(Bytes& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Log2 of a table's entries less one: the 3-bit size field.
int SizeField(std::size_t entries) {
  // A field f stands for 2 << f entries, so counts round up: 5 entries give 2, a table of 8, and 0
  // to 2 entries give 0.
  int field = 0;
  while ((std::size_t{2} << field) < entries) ++field;
  return field;
}

}  // namespace

void CodeWriter::Put(int code, int size) {
  // Up to 7 bits wait from earlier calls and the new code goes above them: 4, 0 and 6 in 3 bits
  // each make the byte 0x84 and leave one bit. A code must fit its size, or its excess mixes with
  // the next one.
  bits_ |= static_cast<std::uint64_t>(code) << count_;
  count_ += size;
  while (count_ >= 8) {
    out_.push_back(static_cast<std::uint8_t>(bits_));
    bits_ >>= 8;
    count_ -= 8;
  }
}

Bytes CodeWriter::Finish() {
  if (count_ > 0) out_.push_back(static_cast<std::uint8_t>(bits_));
  count_ = 0;
  return out_;
}

// `prefix` is the code of the longest string matched so far, and the table maps that code and one
// more index to a longer string's code. An index is its own code, so each must lie below the clear
// code. No indices give just a clear and an end code.
Bytes EncodeLzw(const Bytes& indices, int minimumCodeSize, int clearEvery) {
  const int clear = 1 << minimumCodeSize, end = clear + 1;
  int next = end + 1, size = minimumCodeSize + 1, sinceClear = 0;
  std::map<std::pair<int, int>, int> table;
  CodeWriter writer;
  writer.Put(clear, size);
  auto emit = [&](int code) {
    writer.Put(code, size);
    ++sinceClear;
  };
  auto reset = [&] {
    // The clear code still takes the old size: a decoder resets its width only after reading it.
    writer.Put(clear, size);
    table.clear();
    next = end + 1;
    size = minimumCodeSize + 1;
    sinceClear = 0;
  };
  int prefix = -1;
  for (std::uint8_t index : indices) {
    if (prefix < 0) {
      prefix = index;
      continue;
    }
    const auto found = table.find({prefix, index});
    if (found != table.end()) {
      prefix = found->second;
      continue;
    }
    emit(prefix);
    if (next < 4095 && (clearEvery == 0 || sinceClear < clearEvery)) {
      table[{prefix, index}] = next++;
      // The encoder is one entry ahead of the decoder, which completes an entry on the following
      // code. So the width grows once the code just assigned no longer fits: from a minimum size
      // of 2, assigning 8 moves it from 3 to 4 bits.
      if (next - 1 == (1 << size) && size < 12) ++size;
    } else {
      reset();
    }
    prefix = index;
  }
  if (prefix >= 0) {
    emit(prefix);
    // The last code assigns nothing here, yet the decoder completes an entry on it unless it is
    // the first after a clear. Indices 0, 1, 0 at minimum size 2 leave `next` at 8, so the end
    // code takes 4 bits.
    if (sinceClear > 1 && next < 4096 && ++next - 1 == (1 << size) && size < 12) ++size;
  }
  writer.Put(end, size);
  return writer.Finish();
}

void PutSubBlocks(Bytes& out, const Bytes& data, std::size_t blockSize) {
  // The block size must be 1 to 255: 0 would never advance, and a larger count does not fit its
  // byte. 600 bytes go out as 255, 255 and 90.
  for (std::size_t at = 0; at < data.size(); at += blockSize) {
    const std::size_t n = std::min(blockSize, data.size() - at);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
               data.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  out.push_back(0);
}

Bytes ColorTable(std::size_t entries, std::size_t salt) {
  Bytes table;
  for (std::size_t i = 0; i < entries; ++i) {
    // The sums wrap at 256. As 29 is odd, up to 256 entries each get a different first byte, and
    // the salt sets one table apart from another.
    table.push_back(static_cast<std::uint8_t>(i * 29 + salt));
    table.push_back(static_cast<std::uint8_t>(250 - i * 7));
    table.push_back(static_cast<std::uint8_t>(i * i + salt));
  }
  return table;
}

Bytes MakeGif(const GifRecipe& s) {
  Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
  PutU16(out, s.screenWidth != 0 ? s.screenWidth : s.width);
  PutU16(out, s.screenHeight != 0 ? s.screenHeight : s.height);
  out.push_back(static_cast<std::uint8_t>(s.globalEntries != 0 ? 0x80 | 0x70 | SizeField(s.globalEntries) : 0x70));
  out.push_back(0);
  out.push_back(0);
  if (s.globalEntries != 0) {
    // The table is written at its rounded size, which the header declares: 5 entries asked for
    // take 8 x 3 bytes.
    const Bytes table = ColorTable(std::size_t{2} << SizeField(s.globalEntries), 3);
    out.insert(out.end(), table.begin(), table.end());
  }
  const std::size_t entries = s.localEntries != 0 ? s.localEntries : s.globalEntries;
  // GIF codes start from a minimum size of 2 even for two colours.
  const int codeSize = s.minimumCodeSize != 0 ? s.minimumCodeSize : std::max(2, SizeField(entries) + 1);
  for (int image = 0; image < (s.secondImage ? 2 : 1); ++image) {
    if (s.transparent >= 0) {
      out.insert(out.end(), {0x21, 0xF9, 4, 1, 0, 0, static_cast<std::uint8_t>(s.transparent), 0});
    }
    out.push_back(0x2C);
    PutU16(out, s.left);
    PutU16(out, s.top);
    PutU16(out, s.width);
    PutU16(out, s.height);
    // Interlacing sets only the flag; the indices keep their order in the stream, so a decoder
    // spreads them over other rows.
    std::uint8_t flags = s.interlaced ? 0x40 : 0;
    if (s.localEntries != 0) flags = static_cast<std::uint8_t>(flags | 0x80 | SizeField(s.localEntries));
    out.push_back(flags);
    if (s.localEntries != 0) {
      const Bytes table =
          ColorTable(std::size_t{2} << SizeField(s.localEntries), 100 + static_cast<std::size_t>(image));
      out.insert(out.end(), table.begin(), table.end());
    }
    // The standard fixes this generator's output, and the remainder below avoids library
    // distributions, which may differ between implementations.
    std::mt19937 random(s.seed + static_cast<std::uint32_t>(image));
    const std::int64_t count = std::int64_t{s.width} * s.height - s.pixelsShort;
    Bytes indices;
    for (std::int64_t i = 0; i < count; ++i) {
      // Runs as well as noise, so that long strings build up.
      const auto limit = std::uint32_t{1} << codeSize;
      indices.push_back(
          static_cast<std::uint8_t>(i % 11 < 5 ? static_cast<std::uint32_t>(i / 11) % limit : random() % limit));
    }
    out.push_back(static_cast<std::uint8_t>(codeSize));
    PutSubBlocks(out, EncodeLzw(indices, codeSize, s.clearEvery), s.blockSize);
  }
  out.push_back(0x3B);
  return out;
}

namespace {

// A GIF89a of one `side` x `side` frame filling its screen, two colours (black,
// white), up to its minimum code size of 2: the frame's code bytes follow.
Bytes SquareGifHead(unsigned side) {
  Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
  PutU16(out, side);
  PutU16(out, side);
  out.insert(out.end(), {0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x2C, 0, 0, 0, 0});
  PutU16(out, side);
  PutU16(out, side);
  // No local table, then the minimum code size.
  out.insert(out.end(), {0, 2});
  return out;
}

}  // namespace

Bytes ClaimingGif(unsigned side, std::size_t blocks) {
  Bytes out = SquareGifHead(side);
  PutSubBlocks(out, Bytes(255 * blocks, 0));
  out.push_back(0x3B);
  return out;
}

Bytes FlatGif(unsigned side) {
  // The side must be at least 1, as the first code takes one pixel off the count unconditionally.
  constexpr int kClear = 4, kEnd = 5, kFirst = 6, kLimit = 4096;
  Bytes out = SquareGifHead(side);
  // The k-th code spells k indices, the string before it and one more, until
  // the table is full; then its longest string again and again, and a shorter
  // one for what is left. The code size follows the decoder's.
  CodeWriter writer;
  int size = 3, next = kFirst;
  writer.Put(kClear, size);
  std::uint64_t left = std::uint64_t{side} * side;
  auto put = [&](int code, bool defines) {
    writer.Put(code, size);
    // `next` counts the decoder's entries here, not an encoder's, so the width grows as soon as
    // `next` itself needs another bit.
    if (defines && next < kLimit) ++next;
    if (next > (1 << size) - 1 && size < 12) ++size;
  };
  put(0, false);
  --left;
  std::uint64_t length = 2;
  while (left != 0) {
    const bool full = next == kLimit;
    // A code for the entry about to be made spells one more than the last.
    const std::uint64_t longest = static_cast<std::uint64_t>(next - kFirst) + (full ? 1 : 2);
    // A string of n indices has code n + 4, and 0 stands for a single one. A side of 4 gives
    // lengths 1, 2, 3, 4, 5 and 1, coded 0, 6, 7, 8, 9 and 0. Once the table is full the longest
    // string is 4091 indices, code 4095.
    length = std::min({length, left, longest});
    put(length == 1 ? 0 : kFirst + static_cast<int>(length) - 2, true);
    left -= length;
    ++length;
  }
  writer.Put(kEnd, size);
  PutSubBlocks(out, writer.Finish());
  out.push_back(0x3B);
  return out;
}

}  // namespace morvex::testing

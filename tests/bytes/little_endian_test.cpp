/*
 * Checks that ByteReader takes little- and big-endian words from a short run of bytes and that
 * ByteWriter appends them in either order. A table of start positions and read kinds goes through
 * one helper, which widens each integer to a signed 64-bit number so that a single comparison
 * serves all the kinds. Reads, seeks and skips that do not fit must leave the reader where it was.
 */
#include "bytes/little_endian.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace morvex {
namespace {

// The last four bytes differ from each other and the last has its top bit set, so a read that ends
// there shows both byte order and sign.
constexpr std::array<std::uint8_t, 7> kBytes = {0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF, 0x80};

template <typename T>
bool ReadInto(ByteReader& reader, bool (ByteReader::*read)(T&), std::int64_t& value) {
  // Starts at zero, so a refused read that leaves its argument alone comes back as zero.
  T v = 0;
  const bool fits = (reader.*read)(v);
  value = v;
  return fits;
}

TEST(ByteReader, ReadsLittleEndianUpToTheLastByteAndNoFurther) {
  enum Kind { kU8, kU16, kU32, kI32, kU16Big, kU32Big, kBytes3 };
  struct Case {
    std::size_t start;
    Kind kind;
    bool fits;
    std::int64_t value;  // the value read, or for kBytes3 the three bytes as a little-endian number
  } cases[] = {
      {0, kU32, true, 0x04030201},
      {3, kU32, true, 0x80FFFE04},
      {3, kI32, true, static_cast<std::int32_t>(0x80FFFE04u)},
      {4, kU32, false, 0},
      {5, kU16, true, 0x80FF},
      {6, kU16, false, 0},
      {6, kU8, true, 0x80},
      {7, kU8, false, 0},
      {4, kBytes3, true, 0x80FFFE},
      {5, kBytes3, false, 0},
      {5, kU16Big, true, 0xFF80},
      {6, kU16Big, false, 0},
      {3, kU32Big, true, 0x04FEFF80},
      {4, kU32Big, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("start " + std::to_string(c.start) + ", kind " + std::to_string(c.kind));
    ByteReader reader(kBytes);
    ASSERT_TRUE(reader.Seek(c.start));
    std::int64_t value = 0;
    bool fits = false;
    switch (c.kind) {
      case kU8: fits = ReadInto(reader, &ByteReader::ReadU8, value); break;
      case kU16: fits = ReadInto(reader, &ByteReader::ReadU16, value); break;
      case kU32: fits = ReadInto(reader, &ByteReader::ReadU32, value); break;
      // From start 3 the bytes are 04 FE FF 80: as kU32 they widen to a positive number, as kI32
      // to a negative one.
      case kI32: fits = ReadInto(reader, &ByteReader::ReadI32, value); break;
      case kU16Big: fits = ReadInto(reader, &ByteReader::ReadU16Big, value); break;
      case kU32Big: fits = ReadInto(reader, &ByteReader::ReadU32Big, value); break;
      case kBytes3: {
        // Zeroed, so that a refused ReadBytes also gives the value 0 expected below.
        std::array<std::uint8_t, 3> v{};
        fits = reader.ReadBytes(v);
        value = v[0] | v[1] << 8 | v[2] << 16;
        break;
      }
    }
    EXPECT_EQ(fits, c.fits);
    if (c.fits) {
      EXPECT_EQ(value, c.value);
    } else {
      EXPECT_EQ(reader.Position(), c.start) << "a read that does not fit leaves the position";
      EXPECT_EQ(value, 0) << "nor does it change the value";
    }
  }
}

TEST(ByteReader, SeeksToTheEndButNotPastIt) {
  ByteReader reader(kBytes);
  EXPECT_TRUE(reader.Seek(kBytes.size()));
  EXPECT_EQ(reader.Remaining(), 0u);
  std::uint8_t byte = 0;
  EXPECT_FALSE(reader.ReadU8(byte));
  // Zero bytes fit even where nothing remains.
  EXPECT_TRUE(reader.ReadBytes({}));

  // Position 2 is neither start nor end, so a refused move that reset or clamped the position
  // would show.
  ASSERT_TRUE(reader.Seek(2));
  EXPECT_FALSE(reader.Seek(kBytes.size() + 1));
  EXPECT_FALSE(reader.Seek(SIZE_MAX));
  EXPECT_EQ(reader.Position(), 2u) << "a refused seek leaves the position";
  EXPECT_FALSE(reader.Skip(kBytes.size() - 1));
  // 2 + SIZE_MAX wraps round to 1, so a bounds check that adds first would accept this skip.
  EXPECT_FALSE(reader.Skip(SIZE_MAX));
  EXPECT_EQ(reader.Position(), 2u) << "a refused skip leaves the position";
  EXPECT_TRUE(reader.Skip(kBytes.size() - 2));
  EXPECT_EQ(reader.Remaining(), 0u);

  ByteReader empty({});
  EXPECT_TRUE(empty.Seek(0));
  EXPECT_FALSE(empty.Seek(1));
  EXPECT_FALSE(empty.ReadU8(byte));
}

TEST(ByteWriter, WritesWordsInEitherOrder) {
  std::vector<std::uint8_t> out;
  ByteWriter writer(out);
  writer.WriteU32(0x04030201);
  writer.WriteU32Big(0x04030201);
  EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2, 3, 4, 4, 3, 2, 1}));
}

}  // namespace
}  // namespace morvex

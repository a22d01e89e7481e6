/*
 * Checks the texture reader against files made by the project's own writer. BuiltWal makes a good
 * file in memory, and the tests then patch fields or damage the bytes before reading them back.
 * The header and the mip levels are judged apart: ReadWalHeader may accept a file that ReadWal
 * refuses.
 */
#include "wal/wal_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "color/palette.h"
#include "image/pixel_image.h"
#include "wal/wal_writer.h"

namespace morvex {
namespace {

// Colour i is grey i; pixel words climb so that every level differs.
std::vector<std::uint8_t> BuiltWal(std::int32_t width, std::int32_t height) {
  Palette palette;
  // Multiplying by 0x010101 copies i into red, green and blue: 5 becomes 0x050505.
  for (std::uint32_t i = 0; i < 256; ++i) palette.colors.push_back(0xFF000000 | i * 0x010101);
  PixelImage image{width, height, {}};
  for (std::int32_t i = 0; i < width * height; ++i) {
    image.pixels.push_back(0xFF000000 | static_cast<std::uint32_t>(i % 256) * 0x010101);
  }
  std::vector<std::uint8_t> bytes;
  // Not an ASSERT, which cannot be used in a function that returns a value; after a failure the
  // bytes are still returned.
  EXPECT_TRUE(BuildWal(image, "e1u1/floor", "e1u1/floor2", palette, 0, bytes));
  return bytes;
}

// Low byte first, into bytes that must already exist.
void PutWord(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
  for (unsigned i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

TEST(ReadWal, GivesBackWhatTheWriterWrote) {
  std::vector<std::uint8_t> bytes = BuiltWal(32, 16);
  PutWord(bytes, wal_layout::kFlagsOffset, 0x9);
  PutWord(bytes, wal_layout::kContentsOffset, 0x20);
  // Stored as 0xFFFFFED4; the reader has to give it back as a signed number.
  PutWord(bytes, wal_layout::kValueOffset, static_cast<std::uint32_t>(-300));

  WalContents wal;
  ASSERT_EQ(ReadWal(bytes, wal), WalReadResult::kRead);
  EXPECT_EQ(wal.name, "e1u1/floor");
  EXPECT_EQ(wal.nextFrame, "e1u1/floor2");
  EXPECT_EQ(wal.width, 32u);
  EXPECT_EQ(wal.height, 16u);
  EXPECT_EQ(wal.flags, 0x9u);
  EXPECT_EQ(wal.contents, 0x20u);
  EXPECT_EQ(wal.value, -300);
  // The levels are expected back to back after the header, starting with 32 x 16 = 512 bytes, then
  // 16 x 8 = 128.
  std::size_t offset = wal_layout::kHeaderSize;
  for (unsigned level = 0; level < wal_layout::kMipLevels; ++level) {
    SCOPED_TRACE(level);
    const std::size_t length = std::size_t{32u >> level} * (16u >> level);
    // Has to stop the test on a wrong size, because std::equal below takes its length from the
    // level and could run past the end of the file's bytes.
    ASSERT_EQ(wal.levels[level].size(), length);
    EXPECT_TRUE(
        std::equal(wal.levels[level].begin(), wal.levels[level].end(), bytes.begin() + static_cast<long>(offset)));
    offset += length;
  }
}

TEST(ReadWal, RefusesHeadersAndLevelsTheFileCannotHold) {
  const std::vector<std::uint8_t> whole = BuiltWal(16, 16);
  // The second level of a 16 x 16 texture takes 64 bytes, and 0xFFFFFFF0 + 64 wraps to 48 in 32
  // bits, which would look like a place inside the file. 0x8001 is one more than 2^15.
  struct Case {
    const char* name;
    void (*damage)(std::vector<std::uint8_t>&);
    WalReadResult header;
    WalReadResult file;
  } cases[] = {
      {"shorter than the header", [](std::vector<std::uint8_t>& b) { b.resize(wal_layout::kHeaderSize - 1); },
       WalReadResult::kTooShort, WalReadResult::kTooShort},
      {"last level cut by a byte", [](std::vector<std::uint8_t>& b) { b.pop_back(); }, WalReadResult::kRead,
       WalReadResult::kBadLevels},
      {"offset past the end",
       [](std::vector<std::uint8_t>& b) { PutWord(b, wal_layout::kMipOffsetsOffset + 4, 0xFFFFFFF0); },
       WalReadResult::kRead, WalReadResult::kBadLevels},
      {"width of zero", [](std::vector<std::uint8_t>& b) { PutWord(b, wal_layout::kWidthOffset, 0); },
       WalReadResult::kRead, WalReadResult::kBadLevels},
      {"height past 2^15", [](std::vector<std::uint8_t>& b) { PutWord(b, wal_layout::kHeightOffset, 0x8001); },
       WalReadResult::kRead, WalReadResult::kBadLevels},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy, so that one case's damage does not reach the next.
    std::vector<std::uint8_t> bytes = whole;
    c.damage(bytes);
    WalContents wal;
    EXPECT_EQ(ReadWalHeader(bytes, wal), c.header);
    EXPECT_EQ(ReadWal(bytes, wal), c.file);
    if (c.file != WalReadResult::kRead) {
      // A refused file must leave no level filled, not even those that did fit.
      for (const auto& level : wal.levels) EXPECT_TRUE(level.empty());
    }
  }
}

}  // namespace
}  // namespace morvex

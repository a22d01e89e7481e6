/*
 * Builds one small texture file in memory, spoils copies of it in different ways and checks how
 * ReadExistingTexture classifies each copy. WholeWal supplies the good bytes that both tests start
 * from, and PutWord overwrites single header fields in a copy. Each copy goes into a fresh
 * MemoryFileSystem, is looked up with Find and is then read. The result of that read is also what
 * HoldsExactly needs to compare the stored file with new bytes, so the read has to come first.
 */
#include "wal/existing_texture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "color/palette.h"
#include "image/pixel_image.h"
#include "support/memory_file_system.h"
#include "wal/wal_writer.h"

namespace morvex {
namespace {

using testing::MemoryFileSystem;

constexpr char kPath[] = "textures/e1u1/floor.wal";

// The picture's grey 0xFF808080 is exactly palette entry 128 (128 * 0x010101 = 0x808080).
// EXPECT_TRUE is used because the ASSERT macros return without a value, which a function returning
// a vector can't do.
std::vector<std::uint8_t> WholeWal() {
  Palette palette;
  for (std::uint32_t i = 0; i < 256; ++i) palette.colors.push_back(0xFF000000 | i * 0x010101);
  PixelImage image{16, 16, {}};
  image.pixels.assign(256, 0xFF808080);
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(BuildWal(image, "e1u1/floor", "e1u1/floor2", palette, 0, bytes, {0x1, 0x2, 3}));
  return bytes;
}

// Stores the value low byte first, so 440 (0x1B8) becomes B8 01 00 00. Nothing checks the bounds:
// offset + 4 must not exceed the size of the vector.
void PutWord(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
  for (unsigned i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// What a power cut, a cut copy or another program can leave at a texture's
// path: anything that is not a whole WAL counts as damaged, whatever it holds.
TEST(ReadExistingTexture, TellsAWholeWalFromWhatIsDamaged) {
  using State = ExistingTexture::State;
  const std::vector<std::uint8_t> whole = WholeWal();
  // The four levels of a 16 x 16 texture take 256 + 64 + 16 + 4 = 340 bytes, and the header the
  // other 100. The cases rely on this total: a last level moved to offset 440 starts right at the
  // end of the file, and a width of 64 makes level 0 alone 64 * 16 = 1024 bytes.
  ASSERT_EQ(whole.size(), 440u);
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> change;
    State state;
    // Whether a header is still returned. Damage to the levels can leave it readable, so this is
    // separate from the state.
    bool header;
  } cases[] = {
      {"whole", [](auto&) {}, State::kWhole, true},
      {"whole, a byte more at its end", [](auto& b) { b.push_back(7); }, State::kWhole, true},
      {"empty", [](auto& b) { b.clear(); }, State::kDamaged, false},
      {"all zeros at its full size", [](auto& b) { b.assign(b.size(), 0); }, State::kDamaged, false},
      {"text", [](auto& b) { b.assign(b.size(), 'x'); }, State::kDamaged, false},
      {"shorter than a header", [](auto& b) { b.resize(wal_layout::kHeaderSize - 1); }, State::kDamaged, false},
      {"a header alone", [](auto& b) { b.resize(wal_layout::kHeaderSize); }, State::kDamaged, true},
      {"last level cut by a byte", [](auto& b) { b.pop_back(); }, State::kDamaged, true},
      {"a level over the header", [](auto& b) { PutWord(b, wal_layout::kMipOffsetsOffset, 0); }, State::kDamaged,
       false},
      {"a level past the end", [](auto& b) { PutWord(b, wal_layout::kMipOffsetsOffset + 12, 440); }, State::kDamaged,
       true},
      {"sides larger than the file", [](auto& b) { PutWord(b, wal_layout::kWidthOffset, 64); }, State::kDamaged, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bytes = whole;
    c.change(bytes);
    MemoryFileSystem files;
    files.AddFile(kPath, bytes);
    const ExistingTexture existing = ReadExistingTexture(files, kPath, files.Find(kPath));
    EXPECT_EQ(existing.state, c.state);
    // Stops the test on a mismatch, because the lines below dereference the header.
    ASSERT_EQ(existing.header.has_value(), c.header);
    if (c.state == State::kWhole) {
      EXPECT_EQ(existing.header->name, "e1u1/floor");
      EXPECT_EQ(existing.header->nextFrame, "e1u1/floor2");
      EXPECT_EQ(existing.header->value, 3);
    }
  }

  MemoryFileSystem files;
  EXPECT_EQ(ReadExistingTexture(files, kPath, files.Find(kPath)).state, State::kNone);
  files.AddFile(kPath, whole);
  // The entry is still found but can't be opened, which must be told apart from both a missing
  // file and a damaged one.
  files.failOpen.insert(kPath);
  EXPECT_EQ(ReadExistingTexture(files, kPath, files.Find(kPath)).state, State::kUnreadable);
}

TEST(HoldsExactly, ComparesTheWholeFileAndClosesIt) {
  const std::vector<std::uint8_t> whole = WholeWal();
  std::vector<std::uint8_t> lastByte(whole.begin(), whole.end() - 1);
  // Flipping the lowest bit gives a different byte whatever the last one was, at an unchanged
  // length, so only a comparison that runs to the very end notices.
  lastByte.push_back(static_cast<std::uint8_t>(whole.back() ^ 1));
  std::vector<std::uint8_t> longer = whole;
  longer.push_back(0);
  for (const auto& [bytes, same] : {std::pair{whole, true}, std::pair{lastByte, false}, std::pair{longer, false}}) {
    MemoryFileSystem files;
    files.AddFile(kPath, whole);
    // Read again for each round, since HoldsExactly leaves the file pointer null whether the bytes
    // match or not.
    ExistingTexture existing = ReadExistingTexture(files, kPath, files.Find(kPath));
    EXPECT_EQ(HoldsExactly(existing, bytes), same);
    EXPECT_EQ(existing.file, nullptr);
  }
}

}  // namespace
}  // namespace morvex

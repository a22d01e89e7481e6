/*
 * Checks reading a PAK archive's directory, looking a name up in it, and judging whether a name
 * stays inside a folder. Archives are built in memory, then cut or patched, and go through
 * ReadBoth, which reads the same bytes from a span and from an open file and compares the
 * outcomes. The read-failure test uses the file reader alone, since a span has no read that can
 * fail.
 */
#include "files/pak_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/game_files.h"
#include "support/memory_file_system.h"

namespace morvex {
namespace {

using testing::Bytes;
using testing::MakePak;
using testing::MemoryFileSystem;

// Stores the value low byte first: 19 at offset 4 becomes the bytes 19, 0, 0, 0. The four bytes
// must already exist, since indexing does not grow the vector.
void PutU32(std::vector<std::uint8_t>& pak, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) pak[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The directory read from the bytes in memory and from the same bytes as an open
// file, which must agree.
PakResult ReadBoth(const std::vector<std::uint8_t>& pak, std::vector<PakEntry>& entries) {
  const PakResult fromMemory = ReadPakDirectory(std::span<const std::uint8_t>(pak), entries);
  MemoryFileSystem files;
  files.AddFile("p.pak", pak);
  std::unique_ptr<File> file;
  EXPECT_EQ(files.OpenRead("p.pak", file), OpenStatus::kOpened);
  // Starts with a stale entry, so the size comparison below also shows that the file reader drops
  // what it was given.
  std::vector<PakEntry> fromFile = {PakEntry{}};
  EXPECT_EQ(ReadPakDirectory(*file, fromFile), fromMemory);
  EXPECT_EQ(fromFile.size(), entries.size());
  return fromMemory;
}

TEST(ReadPakDirectory, ListsEveryEntryWithItsPlace) {
  const std::vector<std::uint8_t> pak =
      MakePak({{"pics/colormap.pcx", Bytes("abcdef")}, {std::string(56, 'n'), Bytes("xy")}});
  std::vector<PakEntry> entries;
  ASSERT_EQ(ReadBoth(pak, entries), PakResult::kRead);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "pics/colormap.pcx");
  EXPECT_EQ(entries[0].offset, 12u);
  EXPECT_EQ(entries[0].length, 6u);
  EXPECT_EQ(entries[1].name, std::string(56, 'n'));  // a name filling its field has no zero
  EXPECT_EQ(entries[1].offset, 18u);
}

TEST(ReadPakDirectory, RefusesWhatDoesNotFitTheFile) {
  const std::vector<std::uint8_t> good = MakePak({{"a.pcx", Bytes("abcdef")}});
  // The 6-byte payload ends at 18, where its 64-byte entry begins, for 82 bytes in all. A
  // directory moved to 19 would end at 83, one byte too far, and so would an entry at 12 with a
  // length of 71.
  const std::size_t directory = 12 + 6;
  struct Case {
    const char* what;
    std::size_t keep;  // bytes kept of the archive
    std::size_t at;    // where a 32-bit number is put (0: none)
    std::uint32_t value;
    PakResult expected;
  };
  // The two wrapping cases need sums wider than 32 bits: 0xFFFFFFF0 + 64 would come out as 0x30,
  // and 0xFFFFFFFC + 6 as 2, both of which look in range.
  const Case cases[] = {
      {"empty", 0, 0, 0, PakResult::kNoHeader},
      {"shorter than the header", 11, 0, 0, PakResult::kNoHeader},
      {"another magic", good.size(), 0, 0, PakResult::kBadMagic},
      {"directory past the end", good.size(), 4, static_cast<std::uint32_t>(directory + 1), PakResult::kBadDirectory},
      {"directory offset that wraps", good.size(), 4, 0xFFFFFFF0u, PakResult::kBadDirectory},
      {"directory of part of an entry", good.size(), 8, 63, PakResult::kBadDirectory},
      {"directory cut short", good.size() - 1, 0, 0, PakResult::kBadDirectory},
      {"entry past the end", good.size(), directory + 60, 7 + 64, PakResult::kBadEntry},
      {"entry offset that wraps", good.size(), directory + 56, 0xFFFFFFFCu, PakResult::kBadEntry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> pak(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(c.keep));
    // Offset 0 means no patch in this table, so the magic is altered here, chosen by the expected
    // result.
    if (c.expected == PakResult::kBadMagic) pak[0] = 'Q';
    if (c.at != 0) PutU32(pak, c.at, c.value);
    std::vector<PakEntry> entries = {PakEntry{}};
    EXPECT_EQ(ReadBoth(pak, entries), c.expected);
    EXPECT_TRUE(entries.empty());
  }
}

TEST(ReadPakDirectory, ReportsAnArchiveThatCannotBeReadWhole) {
  MemoryFileSystem files;
  files.AddFile("p.pak", MakePak({{"a.pcx", Bytes("abcdef")}}));
  // Budgets of nothing, one byte less than the header, and the header plus one byte less than the
  // 64-byte entry.
  for (const std::int64_t budget : {0, 11, 12 + 63}) {
    SCOPED_TRACE(budget);
    files.readBudget = budget;
    std::unique_ptr<File> file;
    ASSERT_EQ(files.OpenRead("p.pak", file), OpenStatus::kOpened);
    std::vector<PakEntry> entries;
    EXPECT_EQ(ReadPakDirectory(*file, entries), PakResult::kIoError);
    EXPECT_TRUE(entries.empty());
  }
}

TEST(FindPakEntry, FindsTheFirstEntryOfANameInAnyLetterCase) {
  const std::vector<PakEntry> entries = {
      {"pics/other.pcx", 1, 2}, {"PICS/Colormap.PCX", 3, 4}, {"pics/colormap.pcx", 5, 6}};
  // The second entry wins by its place, although the third matches the letter case exactly.
  const PakEntry* found = FindPakEntry(entries, "pics/colormap.pcx");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->offset, 3u);
  EXPECT_EQ(FindPakEntry(entries, "pics/colormap"), nullptr);
  EXPECT_EQ(FindPakEntry(entries, "colormap.pcx"), nullptr);
  EXPECT_EQ(FindPakEntry({}, "pics/colormap.pcx"), nullptr);
}

TEST(IsSafeRelativePath, RefusesNamesThatLeaveTheFolder) {
  struct Case {
    const char* name;
    bool safe;
  };
  // Dots inside a longer name are allowed, but a ".." component is refused after either kind of
  // slash, even in "pics/..", which would only lead back to the folder itself.
  const Case cases[] = {
      {"pics/colormap.pcx", true}, {"colormap.pcx", true},  {"a..b/c", true},  {"", false},
      {"/etc/passwd", false},      {"\\windows\\x", false}, {"../x", false},   {"pics/../../x", false},
      {"pics\\..\\..\\x", false},  {"pics/..", false},      {"c:evil", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsSafeRelativePath(c.name), c.safe);
  }
}

}  // namespace
}  // namespace morvex

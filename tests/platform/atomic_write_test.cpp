/*
 * Runs WriteFileAtomically against an in-memory file system that logs flushes, moves and
 * replacements in order, so the tests can compare exact sequences. New data goes to a temporary
 * name first, numbered by a count that runs on within one MemoryFileSystem, and then takes the
 * final name. The failure tests make flushes, writes or deletes fail, and check which files remain
 * and what leftBehind reports.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "support/memory_file_system.h"

namespace morvex {
namespace {

using testing::MemoryFileSystem;
using Steps = std::vector<std::string>;

const std::vector<std::uint8_t> kData{1, 2, 3};

// A file that a later run makes again is renamed over the old one unflushed;
// one that holds what exists nowhere else is flushed first. A new name is moved
// into place only while it is unused. Every folder that gained or replaced a
// file is flushed once, however its files spelled it, and only when asked.
TEST(WriteFileAtomically, FlushesOnlyTheOnlyCopyAndEachFolderOnceAtTheEnd) {
  MemoryFileSystem files;
  files.AddFile("a/old.wal", "old");
  files.AddFile("a/kept.wal", "old");
  files.AddFolder("b");
  ASSERT_TRUE(WriteFileAtomically(files, "a/old.wal", kData));
  std::string leftBehind;
  ASSERT_TRUE(WriteFileAtomically(files, "a/kept.wal", kData, Target::kExisting, Durability::kOnlyCopy, leftBehind));
  EXPECT_EQ(files.durability,
            (Steps{"replace a/old.wal.tmp1 a/old.wal", "flush a/kept.wal.tmp2", "replace a/kept.wal.tmp2 a/kept.wal"}));
  EXPECT_EQ(files.Get("a/old.wal")->bytes, kData);
  EXPECT_EQ(files.Get("a/kept.wal")->bytes, kData);

  // Clearing the log does not clear the folders still waiting for a flush.
  files.durability.clear();
  ASSERT_TRUE(WriteFileAtomically(files, "a/new.wal", kData));
  ASSERT_TRUE(WriteFileAtomically(files, "b/new.wal", kData));
  // Logged as a/other.wal, so its folder is the same "a" as that of a/new.wal.
  ASSERT_TRUE(WriteFileAtomically(files, "./a//other.wal", kData));
  ASSERT_TRUE(WriteFileAtomically(files, "top.wal", kData));
  EXPECT_EQ(files.durability, (Steps{"move a/new.wal.tmp3 a/new.wal", "move b/new.wal.tmp4 b/new.wal",
                                     "move a/other.wal.tmp5 a/other.wal", "move top.wal.tmp6 top.wal"}));

  files.durability.clear();
  files.FlushChangedFolders();
  // Four writes give three flushes; top.wal has no folder part, so its folder appears as an empty
  // name.
  EXPECT_EQ(files.durability, (Steps{"flush folder a", "flush folder b", "flush folder "}));
  files.durability.clear();
  files.FlushChangedFolders();
  EXPECT_EQ(files.durability, Steps{}) << "each change is flushed once";
}

TEST(WriteFileAtomically, KeepsTheOldFileWhenTheNewDataCannotBeFlushed) {
  MemoryFileSystem files;
  files.AddFile("a/old.wal", "old");
  files.flushesFail = true;
  // A stale value shows that the call itself clears the name once the temporary file is gone.
  std::string leftBehind = "stale";
  EXPECT_FALSE(WriteFileAtomically(files, "a/old.wal", kData, Target::kExisting, Durability::kOnlyCopy, leftBehind));
  EXPECT_EQ(files.Paths(), Steps{"a/old.wal"});
  EXPECT_EQ(files.Get("a/old.wal")->bytes.size(), 3u);
  EXPECT_EQ(leftBehind, "");
  files.FlushChangedFolders();
  // The failed flush is logged as an attempt, and no replacement follows it.
  EXPECT_EQ(files.durability, Steps{"flush a/old.wal.tmp1"}) << "no folder changed";
}

TEST(WriteFileAtomically, NamesATemporaryFileItCouldNotRemove) {
  struct Case {
    const char* what;
    bool deletesFail;
    std::vector<std::string> paths;
    std::string leftBehind;
  } cases[] = {
      {"removed", false, {"a/out.wal"}, ""},
      {"left behind", true, {"a/out.wal", "a/out.wal.tmp1"}, "a/out.wal.tmp1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    files.AddFile("a/out.wal", "old");
    // One byte less than kData holds, so the write fails when the temporary file already exists.
    files.writeBudget = 2;
    files.deletesFail = c.deletesFail;
    std::string leftBehind;
    EXPECT_FALSE(WriteFileAtomically(files, "a/out.wal", kData, leftBehind));
    EXPECT_EQ(files.Paths(), c.paths);
    EXPECT_EQ(leftBehind, c.leftBehind);
  }
  // The escape byte is spelled out, so a file name cannot send control sequences to the terminal.
  EXPECT_EQ(LeftBehindLine("a/out\x1b.wal.tmp123456"), "a/out\\x1b.wal.tmp123456: unable to remove temporary file!");
}

}  // namespace
}  // namespace morvex

/*
 * Runs NativeFileSystem, with WriteFileAtomically and ReadWholeFile on top of it, against real
 * files in temporary folders. A test sets up its files through TempDir, calls the class, then
 * checks the returned status and what the folder holds, since a refused write may neither harm the
 * old file nor leave an extra one. The last two tests treat open File objects as places in a fixed
 * pool, taken by OpenRead and given back when the File is destroyed.
 */
#include "platform/native_file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "support/temp_dir.h"

namespace morvex {
namespace {

using testing::TempDir;

// Counts folders as well as files, one level deep; the iterator leaves out . and .., so an empty
// folder gives 0.
std::ptrdiff_t EntryCount(const TempDir& dir) {
  return std::distance(std::filesystem::directory_iterator(testing::PathOf(dir.path())), {});
}

TEST(NativeFileSystem, NeverReplacesOrDeletesAReadOnlyFile) {
  TempDir dir;
  NativeFileSystem files;
  dir.Write("locked.wal", "old");
  // POSIX decides a removal or a rename by the folder's permissions, not the file's, so there the
  // refusals below cannot be left to the system.
  dir.MakeReadOnly("locked.wal");
  std::unique_ptr<File> file;

  EXPECT_FALSE(files.Delete(dir / "locked.wal"));
  EXPECT_EQ(files.Create(dir / "locked.wal", file), OpenStatus::kFailed);
  const std::vector<std::uint8_t> data{'n', 'e', 'w'};
  EXPECT_FALSE(WriteFileAtomically(files, dir / "locked.wal", data));
  EXPECT_EQ(dir.Read("locked.wal"), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "the temporary file is gone";
}

TEST(NativeFileSystem, WritesAtomicallyAndReadsBack) {
  TempDir dir;
  NativeFileSystem files;
  // Longer than the four new bytes, so old content left behind would show in the read back.
  dir.Write("out.wal", "old content");
  const std::vector<std::uint8_t> data{1, 2, 3, 4};
  ASSERT_TRUE(WriteFileAtomically(files, dir / "out.wal", data));

  std::unique_ptr<File> file;
  ASSERT_EQ(files.OpenRead(dir / "out.wal", file), OpenStatus::kOpened);
  std::vector<std::uint8_t> back;
  ASSERT_TRUE(ReadWholeFile(*file, back));
  EXPECT_EQ(back, data);
  std::uint8_t tail[4] = {9, 9, 9, 9};
  // Offset 2 of a four-byte file leaves two bytes: the buffer goes from 9 9 9 9 to 3 4 9 9, its
  // rest untouched.
  EXPECT_EQ(file->ReadAt(2, tail), 2u) << "a read past the end delivers what there is";
  EXPECT_EQ(tail[0], 3);
  EXPECT_EQ(tail[2], 9);
  // The replaced file may still be waiting for its removal in the background.
  files.FinishBackgroundWork();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A new texture goes to its name in one step that refuses any entry already
// there, which is left as it was, with the moved file still in its own place.
TEST(NativeFileSystem, MovesAFileOnlyToANameNoEntryHas) {
  TempDir dir;
  NativeFileSystem files;
  dir.Write("taken.wal", "old");
  std::filesystem::create_directory(testing::PathOf(dir / "folder.wal"));
  for (const char* name : {"taken.wal", "folder.wal"}) {
    SCOPED_TRACE(name);
    dir.Write("new.tmp", "new");
    EXPECT_FALSE(files.MoveToUnusedName(dir / "new.tmp", dir / name));
    EXPECT_EQ(dir.Read("new.tmp"), "new");
  }
  EXPECT_EQ(dir.Read("taken.wal"), "old");
  EXPECT_TRUE(files.MoveToUnusedName(dir / "new.tmp", dir / "free.wal"));
  EXPECT_EQ(dir.Read("free.wal"), "new");
  // taken.wal, folder.wal and free.wal; new.tmp went with the move.
  EXPECT_EQ(EntryCount(dir), 3);
}

TEST(NativeFileSystem, KeepsTemporaryNamesWithinTheFolderNameLimit) {
  // 255 bytes is the usual limit; a temporary name adds ten to the final one. The
  // accented name is cut between characters.
  std::string accented = "c";
  // One byte, 125 two-byte characters and .dat make 255 bytes. The leading c puts the characters
  // at odd offsets, so a cut at an even length would split one.
  for (int i = 0; i < 125; ++i) accented.append("\xc3\xa9");
  accented.append(".dat");
  struct Case {
    std::string name;
  } cases[] = {{std::string(246, 'a') + ".dat"}, {std::string(251, 'b') + ".dat"}, {accented}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.size());
    TempDir dir;
    NativeFileSystem files;
    const std::vector<std::uint8_t> data{1, 2, 3};
    EXPECT_TRUE(WriteFileAtomically(files, dir / c.name, data));
    EXPECT_EQ(dir.Read(c.name), std::string("\x01\x02\x03"));
    EXPECT_EQ(EntryCount(dir), 1);
  }
}

TEST(NativeFileSystem, KeepsItsHandleCountUnderThreads) {
  TempDir dir;
  NativeFileSystem files;
  dir.Write("a", "abcd");
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        std::unique_ptr<File> file;
        if (files.OpenRead(dir / "a", file) != OpenStatus::kOpened) continue;
        std::uint8_t byte = 0;
        file->ReadAt(1, {&byte, 1});
      }
    });
  }
  // The threads use dir and files by reference, so they must end before these go, and before the
  // count is judged.
  for (std::thread& thread : threads) thread.join();

  // A lost release would make one of these opens fail; a double one would let the extra open below
  // succeed.
  std::vector<std::unique_ptr<File>> open(NativeFileSystem::kHandlePoolSize);
  for (auto& file : open) ASSERT_EQ(files.OpenRead(dir / "a", file), OpenStatus::kOpened);
  std::unique_ptr<File> one_more;
  EXPECT_EQ(files.OpenRead(dir / "a", one_more), OpenStatus::kNoHandle);
}

TEST(NativeFileSystem, HandsOutAtMost255Handles) {
  TempDir dir;
  NativeFileSystem files;
  dir.Write("a", "x");
  std::vector<std::unique_ptr<File>> open;
  for (int i = 0; i < NativeFileSystem::kHandlePoolSize; ++i) {
    std::unique_ptr<File> file;
    ASSERT_EQ(files.OpenRead(dir / "a", file), OpenStatus::kOpened) << i;
    open.push_back(std::move(file));
  }
  EXPECT_FALSE(files.HandleAvailable());
  std::unique_ptr<File> one_more;
  EXPECT_EQ(files.OpenRead(dir / "a", one_more), OpenStatus::kNoHandle);
  // Destroying the File is enough to free its handle.
  open.pop_back();
  EXPECT_TRUE(files.HandleAvailable());
}

}  // namespace
}  // namespace morvex

#include "platform/native_file_system.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace morvex {
namespace {

using testing::TempDir;

TEST(NativeFileSystem, NeverReplacesOrDeletesAReadOnlyFile) {
  TempDir dir;
  NativeFileSystem files;
  dir.Write("locked.wal", "old");
  dir.MakeReadOnly("locked.wal");
  std::unique_ptr<File> file;

  EXPECT_FALSE(files.Delete(dir / "locked.wal"));
  EXPECT_EQ(files.Create(dir / "locked.wal", file), OpenStatus::kFailed);
  const std::vector<std::uint8_t> data{'n', 'e', 'w'};
  EXPECT_FALSE(WriteFileAtomically(files, dir / "locked.wal", data));
  EXPECT_EQ(dir.Read("locked.wal"), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
      << "the temporary file is gone";
}

TEST(NativeFileSystem, WritesAtomicallyAndReadsBack) {
  TempDir dir;
  NativeFileSystem files;
  dir.Write("out.wal", "old content");
  const std::vector<std::uint8_t> data{1, 2, 3, 4};
  ASSERT_TRUE(WriteFileAtomically(files, dir / "out.wal", data));

  std::unique_ptr<File> file;
  ASSERT_EQ(files.OpenRead(dir / "out.wal", file), OpenStatus::kOpened);
  std::vector<std::uint8_t> back;
  ASSERT_TRUE(ReadWholeFile(*file, back));
  EXPECT_EQ(back, data);
  std::uint8_t tail[4] = {9, 9, 9, 9};
  EXPECT_EQ(file->ReadAt(2, tail), 2u) << "a read past the end delivers what there is";
  EXPECT_EQ(tail[0], 3);
  EXPECT_EQ(tail[2], 9);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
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
  open.pop_back();
  EXPECT_TRUE(files.HandleAvailable());
}

}  // namespace
}  // namespace morvex

#include "platform/native_file_system.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "support/temp_dir.h"

namespace morvex {
namespace {

using testing::TempDir;

std::ptrdiff_t EntryCount(const TempDir& dir) {
  return std::distance(std::filesystem::directory_iterator(dir.path()), {});
}

// Runs `body` in a child process and returns its wait status, so that a test can
// end a process by a signal or lower its limits.
template <typename Body>
int InChild(Body body) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

unsigned AttributesOf(NativeFileSystem& files, const std::string& path) {
  const auto entry = files.Find(path);
  EXPECT_TRUE(entry.has_value()) << path;
  return entry ? entry->attributes : 0u;
}

TEST(NativeFileSystem, ReportsTheAttributesTheListingsTest) {
  TempDir dir;
  NativeFileSystem files;
  dir.Write("plain.tga", "x");
  dir.Write(".hidden.tga", "x");
  dir.Write("locked.tga", "x");
  ::chmod((dir / "locked.tga").c_str(), 0444);
  dir.MakeFolder("sub");
  ASSERT_EQ(::mkfifo((dir / "pipe.tga").c_str(), 0644), 0);
  ::symlink("nowhere", (dir / "dangling.tga").c_str());
  ::symlink("plain.tga", (dir / "link.tga").c_str());

  EXPECT_EQ(AttributesOf(files, dir / "plain.tga"), 0u);
  EXPECT_EQ(AttributesOf(files, dir / ".hidden.tga"), kAttributeHidden);
  EXPECT_EQ(AttributesOf(files, dir / "locked.tga"), kAttributeReadOnly);
  EXPECT_EQ(AttributesOf(files, dir / "sub"), kAttributeDirectory);
  EXPECT_EQ(AttributesOf(files, dir / "pipe.tga"), kAttributeSystem);
  EXPECT_EQ(AttributesOf(files, dir / "dangling.tga"), kAttributeSystem);
  EXPECT_EQ(AttributesOf(files, dir / "link.tga"), 0u);
  EXPECT_FALSE(files.Find(dir / "absent.tga").has_value());
  EXPECT_FALSE(files.Find("").has_value());

  std::vector<std::string> names;
  for (const auto& entry : files.List(dir.path() + "*.tga")) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{".hidden.tga", "dangling.tga", "link.tga", "locked.tga",
                                             "pipe.tga", "plain.tga"}));
  EXPECT_TRUE(files.List(dir / "absent/*").empty());
}

TEST(NativeFileSystem, NeverReplacesOrDeletesAReadOnlyFile) {
  TempDir dir;
  NativeFileSystem files;
  dir.Write("locked.wal", "old");
  ::chmod((dir / "locked.wal").c_str(), 0444);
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

TEST(NativeFileSystem, KeepsTemporaryNamesWithinTheFolderNameLimit) {
  // 255 bytes is the usual limit; a temporary name adds ten to the final one. The
  // accented name is cut between characters.
  std::string accented = "c";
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

TEST(NativeFileSystem, RemovesTheTemporaryFileWhenASignalEndsTheProcess) {
  struct Case {
    int signal;
    bool completed;  // the write was moved into place before the signal
  } cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGTERM, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.signal) + (c.completed ? " after the write" : " during the write"));
    TempDir dir;
    const int status = InChild([&] {
      NativeFileSystem files;
      const std::vector<std::uint8_t> data(4096, 7);
      if (c.completed) {
        if (!WriteFileAtomically(files, dir / "out.wal", data)) return 2;
      } else {
        std::string temporary;
        std::unique_ptr<File> file;
        if (files.CreateTemporary(dir / "out.wal", temporary, file) != OpenStatus::kOpened) return 2;
        if (!file->Write(data)) return 2;
      }
      ::raise(c.signal);
      return 3;
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_EQ(EntryCount(dir), c.completed ? 1 : 0);
    if (c.completed) {
      EXPECT_EQ(dir.Read("out.wal").size(), 4096u);
    }
  }
}

TEST(NativeFileSystem, AWriteBeyondTheFileSizeLimitFailsWithoutEndingTheProcess) {
  TempDir dir;
  dir.Write("out.wal", "old");
  const int status = InChild([&] {
    const struct rlimit limit {1000, 1000};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    NativeFileSystem files;
    const std::vector<std::uint8_t> data(5000, 7);
    return WriteFileAtomically(files, dir / "out.wal", data) ? 3 : 0;
  });
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(dir.Read("out.wal"), "old");
  EXPECT_EQ(EntryCount(dir), 1);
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
  for (std::thread& thread : threads) thread.join();

  std::vector<std::unique_ptr<File>> open(NativeFileSystem::kHandlePoolSize);
  for (auto& file : open) ASSERT_EQ(files.OpenRead(dir / "a", file), OpenStatus::kOpened);
  std::unique_ptr<File> one_more;
  EXPECT_EQ(files.OpenRead(dir / "a", one_more), OpenStatus::kNoHandle);
}

TEST(NativeFileSystem, RefusesToOpenAFifoWithoutBlocking) {
  TempDir dir;
  NativeFileSystem files;
  ASSERT_EQ(::mkfifo((dir / "pipe.dat").c_str(), 0644), 0);
  std::unique_ptr<File> file;
  EXPECT_EQ(files.OpenRead(dir / "pipe.dat", file), OpenStatus::kFailed);
  EXPECT_EQ(files.Create(dir / "pipe.dat", file), OpenStatus::kFailed);
  EXPECT_EQ(files.OpenRead(dir.path(), file), OpenStatus::kFailed) << "a folder is not a file";

  const std::vector<std::uint8_t> data{1, 2, 3};
  EXPECT_FALSE(WriteFileAtomically(files, dir / "pipe.dat", data)) << "nor is it replaced by one";
  struct stat st {};
  ASSERT_EQ(::lstat((dir / "pipe.dat").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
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

TEST(NativeFileSystem, IdentifiesAFolderReachedThroughALink) {
  TempDir dir;
  NativeFileSystem files;
  dir.MakeFolder("real");
  ::symlink("real", (dir / "alias").c_str());
  const auto real = files.Identify(dir / "real");
  ASSERT_TRUE(real.has_value());
  EXPECT_EQ(files.Identify(dir / "alias/"), real);
  EXPECT_FALSE(files.Identify(dir / "absent").has_value());
}

}  // namespace
}  // namespace morvex

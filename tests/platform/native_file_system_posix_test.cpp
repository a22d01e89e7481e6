/*
 * Tests NativeFileSystem on real files in temporary folders, with POSIX calls setting up pipes,
 * links, locks left by dead processes and size limits. Whatever ends a process, lowers its limits
 * or changes its current folder happens in a forked child; the parent then judges the wait status
 * and what is left on disk. Child bodies report through their return value, where a nonzero code
 * means that a step failed or that the process survived something it should not have. Where parent
 * and child must keep in step or pass text, they use pipes.
 */
#include "platform/native_file_system.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/thread_signals.h"

#include "support/child_exit.h"
#include "support/temp_dir.h"

namespace morvex {
namespace {

using testing::TempDir;

// Counts files and folders directly inside, hidden ones included; the iterator itself skips "."
// and "..". The empty braces become the end iterator.
std::ptrdiff_t EntryCount(const TempDir& dir) {
  return std::distance(std::filesystem::directory_iterator(dir.path()), {});
}

// Runs `body` in a child process and returns its wait status, so that a test can
// end a process by a signal or lower its limits.
template <typename Body>
int InChild(Body body) {
  // The body's result becomes the child's exit code. A gtest failure recorded in the child would
  // stay in its copy of the memory, so bodies return codes instead of using EXPECT. Going on past
  // this line would leave a second copy of the test program running.
  const pid_t child = ::fork();
  if (child == 0) testing::ExitChild(body());
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

unsigned AttributesOf(NativeFileSystem& files, const std::string& path) {
  const auto entry = files.Find(path);
  EXPECT_TRUE(entry.has_value()) << path;
  // A missing entry gives 0, the same as a plain file, so only the EXPECT above tells the two
  // apart.
  return entry ? entry->attributes : 0u;
}

TEST(NativeFileSystem, ReportsTheAttributesTheListingsTest) {
  TempDir dir;
  NativeFileSystem files;
  dir.Write("plain.tga", "x");
  dir.Write(".hidden.tga", "x");
  dir.Write("locked.tga", "x");
  dir.MakeReadOnly("locked.tga");
  dir.MakeFolder("sub");
  ASSERT_EQ(::mkfifo((dir / "pipe.tga").c_str(), 0644), 0);
  ::symlink("nowhere", (dir / "dangling.tga").c_str());
  ::symlink("plain.tga", (dir / "link.tga").c_str());

  EXPECT_EQ(AttributesOf(files, dir / "plain.tga"), 0u);
  EXPECT_EQ(AttributesOf(files, dir / ".hidden.tga"), kAttributeHidden);
  EXPECT_EQ(AttributesOf(files, dir / "locked.tga"), kAttributeReadOnly);
  EXPECT_EQ(AttributesOf(files, dir / "sub"), kAttributeDirectory);
  EXPECT_EQ(AttributesOf(files, dir / "pipe.tga"), kAttributeSystem);
  // A link is judged by its target: link.tga leads to a plain file and reports 0, while this one
  // leads nowhere, yet is still found and listed.
  EXPECT_EQ(AttributesOf(files, dir / "dangling.tga"), kAttributeSystem);
  EXPECT_EQ(AttributesOf(files, dir / "link.tga"), 0u);
  EXPECT_FALSE(files.Find(dir / "absent.tga").has_value());
  EXPECT_FALSE(files.Find("").has_value());

  std::vector<std::string> names;
  for (const auto& entry : files.List(dir.path() + "*.tga")) names.push_back(entry.name);
  // Hidden names match the pattern too, and the order is by byte value, which puts the dot first.
  // The folder "sub" lacks the ending and is absent.
  EXPECT_EQ(names, (std::vector<std::string>{".hidden.tga", "dangling.tga", "link.tga", "locked.tga", "pipe.tga",
                                             "plain.tga"}));
  EXPECT_TRUE(files.List(dir / "absent/*").empty());
}

TEST(NativeFileSystem, RefusesToOpenAFifoWithoutBlocking) {
  TempDir dir;
  NativeFileSystem files;
  ASSERT_EQ(::mkfifo((dir / "pipe.dat").c_str(), 0644), 0);
  std::unique_ptr<File> file;
  // Opening a FIFO for reading normally waits for a writer. None exists here, so a blocking open
  // would hang the test instead of failing it.
  EXPECT_EQ(files.OpenRead(dir / "pipe.dat", file), OpenStatus::kFailed);
  EXPECT_EQ(files.Create(dir / "pipe.dat", file), OpenStatus::kFailed);
  EXPECT_EQ(files.OpenRead(dir.path(), file), OpenStatus::kFailed) << "a folder is not a file";

  const std::vector<std::uint8_t> data{1, 2, 3};
  EXPECT_FALSE(WriteFileAtomically(files, dir / "pipe.dat", data)) << "nor is it replaced by one";
  // lstat looks at the entry itself, so it would notice if a regular file had taken the pipe's
  // place.
  struct stat st {};
  ASSERT_EQ(::lstat((dir / "pipe.dat").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // The one entry is the pipe: the refused write left no temporary file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// Covers both sides of the cleanup: a temporary file still being written must go, but a finished
// out.wal must stay, so a completed write may leave nothing registered that would delete it.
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
        // Called directly because WriteFileAtomically would have finished before the signal is
        // raised; here the file is still open under its temporary name.
        if (files.CreateTemporary(dir / "out.wal", temporary, file) != OpenStatus::kOpened) return 2;
        if (!file->Write(data)) return 2;
      }
      ::raise(c.signal);
      // Reached only if the signal did not end the process, which the parent sees as a normal
      // exit.
      return 3;
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    // Cleaning up must not hide the cause: the process still has to die of the same signal, so
    // that whoever waits for it can tell.
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_EQ(EntryCount(dir), c.completed ? 1 : 0);
    if (c.completed) {
      EXPECT_EQ(dir.Read("out.wal").size(), 4096u);
    }
  }
}

// Workers write ahead, so several temporary files may be open at once: a signal
// removes every one of them.
TEST(NativeFileSystem, RemovesEveryTemporaryFileBeingWrittenWhenASignalEndsTheProcess) {
  TempDir dir;
  const int status = InChild([&] {
    NativeFileSystem files;
    std::vector<std::unique_ptr<File>> open;
    for (const char* name : {"t0.wal", "t1.wal", "t2.wal", "t3.wal", "t4.wal"}) {
      std::string temporary;
      std::unique_ptr<File> file;
      if (files.CreateTemporary(dir / name, temporary, file) != OpenStatus::kOpened) {
        return 2;
      }
      // Keeps all five File objects alive until the signal; otherwise each would be destroyed at
      // the end of its pass.
      open.push_back(std::move(file));
    }
    ::raise(SIGTERM);
    return 3;
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(EntryCount(dir), 0);
}

// The workers write new textures ahead with the signals left to the main
// thread: a signal there removes what they wrote and nothing else.
TEST(NativeFileSystem, RemovesTheFilesWorkersWroteAheadWhenASignalEndsTheProcess) {
  TempDir dir;
  dir.Write("kept.wal", "old");
  const int status = InChild([&] {
    NativeFileSystem files;
    constexpr const char* kNames[] = {"t0.wal", "t1.wal", "t2.wal", "t3.wal", "t4.wal", "kept.wal"};
    // Declared outside the worker, so the staged files outlive that thread and are still pending
    // when the signal comes.
    std::vector<StagedFile> staged(std::size(kNames));
    const std::vector<std::uint8_t> data(4096, 7);
    bool written = true;
    std::thread worker([&] {
      LeaveSignalsToMainThread();
      for (std::size_t i = 0; i < staged.size(); ++i) {
        std::string leftBehind;
        // Stage stands before the &&, so every file is staged even after a failure, while one
        // failure keeps the result false. Even and odd indexes cover both kinds of durability.
        written = staged[i].Stage(files, dir / kNames[i], data,
                                  i % 2 == 0 ? Durability::kOnlyCopy : Durability::kMadeAgain, leftBehind) &&
                  written;
      }
    });
    // Joining first means that all six files are staged before the signal, and that "written" can
    // be read without a lock.
    worker.join();
    if (!written) return 2;
    ::raise(SIGTERM);
    return 3;
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  // Only the old kept.wal remains: its staged replacement is gone, and so are the five new files.
  EXPECT_EQ(EntryCount(dir), 1);
  EXPECT_EQ(dir.Read("kept.wal"), "old");
}

// A run killed outright (SIGKILL, a crash, a power cut) cannot remove its
// temporary files: the next run that writes in their folder does, leaving
// those that a running process still holds, written or waiting, and every
// other name.
TEST(NativeFileSystem, RemovesTheTemporaryFilesOfAKilledRunButNotThoseOfARunningOne) {
  TempDir dir;
  dir.MakeFolder("other");
  const std::vector<std::uint8_t> data(4096, 7);
  // Stages three files in `folder`, the first still open, then reports and waits.
  const auto stager = [&](const std::string& folder, int report, int wait) {
    NativeFileSystem files;
    std::string temporary, leftBehind;
    std::unique_ptr<File> open;
    if (files.CreateTemporary(folder + "open.wal", temporary, open) != OpenStatus::kOpened) return 2;
    std::vector<StagedFile> staged(2);
    for (std::size_t i = 0; i < staged.size(); ++i) {
      if (!staged[i].Stage(files, folder + "t" + std::to_string(i) + ".wal", data, Durability::kMadeAgain, leftBehind))
        return 2;
    }
    char byte = 1;
    if (::write(report, &byte, 1) != 1) return 2;
    // Blocks with all three files in place until the parent sends a byte or kills the process.
    // Returning runs the destructors, which a killed child never does.
    static_cast<void>(::read(wait, &byte, 1));
    return 0;
  };
  // The child writes to report[1] and reads from wait[0]; the parent keeps the other two ends.
  // "ended" marks a process already waited for, whose pid must not be signalled again because the
  // system may have reused it.
  struct Child {
    pid_t pid;
    int report[2];
    int wait[2];
    bool ended = false;
  };
  const auto start = [&](const std::string& folder) {
    Child child{};
    EXPECT_EQ(::pipe(child.report), 0);
    EXPECT_EQ(::pipe(child.wait), 0);
    child.pid = ::fork();
    if (child.pid == 0) testing::ExitChild(stager(folder, child.report[1], child.wait[0]));
    // The child's ends: a child that fails ends the read below.
    for (int* end : {&child.report[1], &child.wait[0]}) {
      ::close(*end);
      *end = -1;
    }
    char byte = 0;
    // The parent goes on only after this byte, so the child's three files are sure to exist when
    // the folder is listed.
    EXPECT_EQ(::read(child.report[0], &byte, 1), 1) << "the child staged its files";
    return child;
  };
  const auto names = [&](const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      // Skips the folder "other", which would upset the counts. The sort below is needed because
      // directory iteration has no fixed order.
      if (entry.is_regular_file()) found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  };

  Child running = start(dir.path());
  // Both children stage files for the same targets, so this list must be taken before the second
  // one adds its own.
  const std::vector<std::string> runningOnes = names(dir.path());
  Child killed = start(dir.path());
  Child elsewhere = start(dir / "other/");
  // Whatever the checks find, no child outlives the test.
  struct Ender {
    std::vector<Child*> children;
    // Also runs when a failed ASSERT leaves the test early, and before the Child objects go, since
    // they were declared first.
    ~Ender() {
      for (Child* child : children) {
        // A failed fork leaves pid at -1, and kill would take that as every process it may signal.
        if (!child->ended && child->pid > 0) {
          ::kill(child->pid, SIGKILL);
          ::waitpid(child->pid, nullptr, 0);
        }
        for (int fd : {child->report[0], child->wait[1]}) ::close(fd);
      }
    }
  } ender{{&running, &killed, &elsewhere}};
  // SIGKILL cannot be caught, so no cleanup runs in these two. Waiting for them makes sure that
  // they are gone, and their hold on the files with them, before the next write.
  for (Child* child : {&killed, &elsewhere}) {
    ::kill(child->pid, SIGKILL);
    ::waitpid(child->pid, nullptr, 0);
    child->ended = true;
  }
  // Six also shows that the second child, writing in the same folder, spared the files of the
  // first.
  ASSERT_EQ(names(dir.path()).size(), 6u) << "a killed run leaves its temporary files";
  // Near misses of a temporary name: no number, five digits, seven digits, and six letters.
  for (const char* kept : {"notes.tmp", "wall.wal.tmp12345", "wall.wal.tmp1234567", "wall.wal.tmpabcdef"}) {
    dir.Write(kept, "user's");
  }

  NativeFileSystem files;
  ASSERT_TRUE(WriteFileAtomically(files, dir / "new.wal", data));
  std::vector<std::string> left = names(dir.path());
  // Ten files were there: three of the running child, three of the killed one and four written
  // above. The write removes three and adds one, which leaves eight.
  std::vector<std::string> expected = {"new.wal", "notes.tmp", "wall.wal.tmp12345", "wall.wal.tmp1234567",
                                       "wall.wal.tmpabcdef"};
  // The running child's three, which were there before the killed child's.
  expected.insert(expected.end(), runningOnes.begin(), runningOnes.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(runningOnes.size(), 3u);
  EXPECT_EQ(left, expected) << "the killed run's three are gone, the running one's kept";
  EXPECT_EQ(names(dir / "other/").size(), 3u) << "a folder this run does not write in is left alone";

  char byte = 1;
  // Lets the running child return; until here it had to stay alive so that its files counted as in
  // use.
  ASSERT_EQ(::write(running.wait[1], &byte, 1), 1);
  int status = 0;
  ::waitpid(running.pid, &status, 0);
  running.ended = true;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // It removed what it staged; the file it left open is no longer locked.
  EXPECT_EQ(names(dir.path()).size(), 6u);
  // Stands for a later run. Its write removes the file that was left open and adds again.wal, so
  // the count stays at six.
  NativeFileSystem next;
  ASSERT_TRUE(WriteFileAtomically(next, dir / "again.wal", data));
  EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"again.wal", "new.wal", "notes.tmp", "wall.wal.tmp12345",
                                                         "wall.wal.tmp1234567", "wall.wal.tmpabcdef"}));
}

TEST(NativeFileSystem, AWriteBeyondTheFileSizeLimitFailsWithoutEndingTheProcess) {
  TempDir dir;
  dir.Write("out.wal", "old");
  const int status = InChild([&] {
    // 1000 bytes allowed against 5000 written. Crossing this limit raises SIGXFSZ, whose default
    // action ends the process, so the write has to turn it into an ordinary failure.
    const struct rlimit limit {
      1000, 1000
    };
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    NativeFileSystem files;
    const std::vector<std::uint8_t> data(5000, 7);
    // 3 means that the write claimed success in spite of the limit.
    return WriteFileAtomically(files, dir / "out.wal", data) ? 3 : 0;
  });
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(dir.Read("out.wal"), "old");
  // Only the old file is left, without a partly written temporary one.
  EXPECT_EQ(EntryCount(dir), 1);
}

TEST(NativeFileSystem, IdentifiesAFolderReachedThroughALink) {
  TempDir dir;
  NativeFileSystem files;
  dir.MakeFolder("real");
  ::symlink("real", (dir / "alias").c_str());
  const auto real = files.Identify(dir / "real");
  ASSERT_TRUE(real.has_value());
  // The identity belongs to the folder and not to its spelling, so the link, even with a closing
  // slash, compares equal.
  EXPECT_EQ(files.Identify(dir / "alias/"), real);
  EXPECT_FALSE(files.Identify(dir / "absent").has_value());
}

// The current folder as the shell spells it (PWD) when that leads to it, links
// kept; the folder's own path otherwise. Run in a child, which may move.
TEST(NativeFileSystem, TakesTheShellsSpellingOfTheCurrentFolderWhileItLeadsThere) {
  TempDir dir;
  dir.MakeFolder("real");
  dir.MakeFolder("real/e1u1");
  dir.MakeFolder("base");
  ASSERT_EQ(::symlink("../real", (dir / "base/textures").c_str()), 0);
  // Resolves every link, including those in the temporary folder's own path, which the reported
  // physical path would not contain either.
  const std::string physical = std::filesystem::canonical(dir / "real/e1u1").string();
  const std::string logical = dir / "base/textures/e1u1";
  // Leading to the folder is not enough: base/./textures/e1u1 does so and is still turned down for
  // its "." part.
  struct Case {
    const char* what;
    std::string pwd;  // empty: unset
    std::string expected;
  } cases[] = {
      {"through the link", logical, logical},
      {"the same folder, spelled physically", physical, physical},
      {"unset", "", physical},
      {"another folder", dir / "base", physical},
      {"relative", "base/textures/e1u1", physical},
      {"with ..", dir / "base/textures/../textures/e1u1", physical},
      {"with .", dir / "base/./textures/e1u1", physical},
      {"absent", dir / "base/absent", physical},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // The path comes back through the pipe, since a wait status has room only for a small exit
    // code.
    const int status = InChild([&] {
      ::close(pipeEnds[0]);
      if (::chdir(logical.c_str()) != 0) return 2;
      if (c.pwd.empty() ? ::unsetenv("PWD") != 0 : ::setenv("PWD", c.pwd.c_str(), 1) != 0) return 3;
      NativeFileSystem files;
      const std::string current = files.CurrentDirectory();
      return ::write(pipeEnds[1], current.data(), current.size()) == static_cast<ssize_t>(current.size()) ? 0 : 4;
    });
    ::close(pipeEnds[1]);
    std::string current;
    char buffer[256];
    // The parent's write end is closed and the child has exited, so read returns 0 after the last
    // byte. InChild waits before anything is read, so the path must fit in the pipe's buffer.
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
      current.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(current, c.expected);
  }
}

}  // namespace
}  // namespace morvex

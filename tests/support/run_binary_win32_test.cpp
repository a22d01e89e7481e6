#include "support/run_binary_win32.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace morvex::testing {
namespace {

// Outside the test body: the failure checks below take no local variables.
std::string missingFolder;

TEST(RunBinaryWin32, FailsTheTestWithTheCallThatFailed) {
  TempDir dir;
  missingFolder = std::string(dir.path()).append("no such folder");
  EXPECT_NONFATAL_FAILURE(RunBinary({"-Help"}, missingFolder), "RunBinary: CreateProcessW failed: error ");
}

TEST(RunBinaryWin32, GivesInputThatTheProgramNeverReadsWithoutBlocking) {
  TempDir dir;
  const BinaryRun run = RunBinary({"-Replace", "-x"}, dir.path(), std::string(4 << 20, 'y'));
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("   Argument unknown: \"-x\"\n"), std::string::npos) << run.output;
}

TEST(RunBinaryWin32, LeavesNothingInTheRunsFolder) {
  TempDir dir;
  const BinaryRun run = RunBinary({"-x"}, dir.path(), "n\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(PathOf(dir.path())), {}), 0);
}

// Fifteen test processes run at once under `ctest -j`; several runs of one
// process at once meet the same kinds of collision, of names and of handles.
TEST(RunBinaryWin32, KeepsRunsAtTheSameTimeApart) {
  TempDir dir;
  std::vector<std::string> arguments;
  for (int i = 0; i < 12; ++i) arguments.push_back(std::string("-x").append(std::to_string(i)));
  std::vector<BinaryRun> runs(arguments.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < runs.size(); ++i) {
    threads.emplace_back([&, i] { runs[i] = RunBinary({arguments[i]}, dir.path()); });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(arguments[i]);
    EXPECT_EQ(runs[i].status, 0);
    EXPECT_NE(runs[i].output.find("Argument unknown: \"" + arguments[i] + "\"\n"), std::string::npos) << runs[i].output;
  }
}

}  // namespace
}  // namespace morvex::testing

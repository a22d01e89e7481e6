#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "support/temp_dir.h"

namespace morvex {
namespace {

// Every file a folder holds, by name, with its bytes.
std::map<std::string, std::string> Contents(const testing::TempDir& dir, const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(testing::PathOf(dir.File(folder)))) {
    const std::string name = entry.path().filename().string();
    files[name] = dir.Read(folder + "/" + name);
  }
  return files;
}

// Two builds are compared on this set, written afresh by each run of
// windows-test: a seed from the clock or bytes left unset would show as a
// difference between the builds that neither has.
TEST(MakeMixedSet, WritesTheSameBytesEveryTime) {
  const testing::TempDir dir;
  for (const char* folder : {"first", "second"}) {
    const std::string command = "'" MAKE_MIXED_SET_BINARY "' '" + dir.File(folder) + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << folder;
  }
  const std::map<std::string, std::string> first = Contents(dir, "first");
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(first == Contents(dir, "second"));
}

}  // namespace
}  // namespace morvex

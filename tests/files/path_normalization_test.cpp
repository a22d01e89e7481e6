#include <gtest/gtest.h>

#include <string>

#include "files/path_normalization.h"

namespace morvex {
namespace {

TEST(NormalizePath, RewritesFolderPaths) {
  struct Case {
    const char* input;
    std::uint32_t options;
    const char* currentDirectory;
    const char* result;
  } cases[] = {
      {"", 0, "", ""},
      {"   ", 0, "", ""},
      {".", 0, "", ""},
      {"a/..", 0, "", ""},
      {"..", 0, "", "../"},
      {"../../b", 0, "", "../../b/"},
      {"a/../../b", 0, "", "../b/"},
      {"./textures", 0, "", "textures/"},
      {"textures\\base1", 0, "", "textures/base1/"},
      {"textures/base1/", 0, "", "textures/base1/"},
      {"a//b", 0, "", "a/b/"},
      {"a//../b", 0, "", "a/b/"},
      {"C:/Quake/baseq2/../textures", 0, "", "C:/Quake/textures/"},
      {"C:\\Quake\\baseq2", 0, "", "C:/Quake/baseq2/"},
      {"C:/../x", 0, "", "x/"},
      {"a / b c /d", 0, "", "a/b c/d/"},
      {"a\t/b", 0, "", "a\t/b/"},
      {"a\\b", PathNoTrailingSlash, "", "a/b"},
      {"tex", PathPrefixCurrentDir, "C:\\work", "C:/work/tex/"},
      {"D:\\tex", PathPrefixCurrentDir, "C:\\work", "D:/tex/"},
      {".", PathPrefixCurrentDir, "C:\\work", "C:/work/"},
      {"   ", PathPrefixCurrentDir, "C:\\work", ""},
      {"tex", PathPrefixCurrentDir, "/home/me", "/home/me/tex/"},
      {"tex", PathPrefixCurrentDir | PathNoTrailingSlash, "/home/me", "/home/me/tex"},
      {".", PathPrefixCurrentDir | PathNoTrailingSlash, "C:\\work", "C:/work"},
      {".", PathPrefixCurrentDir | PathNoTrailingSlash, "C:\\", "C:"},
      {".", PathPrefixCurrentDir | PathNoTrailingSlash, "/", "/"},
      {"tex", PathPrefixCurrentDir, "/", "/tex/"},
      {"tex", PathPrefixCurrentDir, "C:\\", "C:/tex/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.input + "\" options " + std::to_string(c.options));
    std::string path = c.input;
    NormalizePath(path, c.options, c.currentDirectory);
    EXPECT_EQ(path, c.result);
  }
}

TEST(NormalizePath, KeepsTheRootOfAnAbsolutePath) {
  struct Case {
    const char* input;
    std::uint32_t options;
    const char* result;
  } cases[] = {
      {"/abs", 0, "/abs/"},
      {"/../x", 0, "/x/"},
      {"/a/../../b", 0, "/b/"},
      {"//a", 0, "/a/"},
      {"//../x", 0, "/x/"},
      {"\\abs", 0, "/abs/"},
      {"\\\\server\\share", 0, "/server/share/"},
      {" / srv /q2", 0, "/srv/q2/"},
      {"/", 0, "/"},
      {"/..", 0, "/"},
      {"/abs", PathNoTrailingSlash, "/abs"},
      {"/", PathNoTrailingSlash, "/"},
      // Already absolute: never put below the current directory.
      {"/abs", PathPrefixCurrentDir, "/abs/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.input + "\" options " + std::to_string(c.options));
    std::string path = c.input;
    NormalizePath(path, c.options, "/home/me");
    EXPECT_EQ(path, c.result);
  }
}

}  // namespace
}  // namespace morvex

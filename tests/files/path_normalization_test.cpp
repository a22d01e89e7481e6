/*
 * Runs NormalizePath in place over two tables, one of relative and drive paths and one of rooted
 * paths, and compares the whole rewritten string.
 */
#include <gtest/gtest.h>

#include <string>

#include "files/path_normalization.h"

namespace morvex {
namespace {

// A ".." removes the component before it, even an empty one, so "a//../b" keeps its "a"; with
// nothing left to remove, it stays in front. Spaces around a component go, while inner spaces and
// tabs stay.
TEST(NormalizePath, RewritesFolderPaths) {
  struct Case {
    const char* input;
    const char* result;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {".", ""},
      {"a/..", ""},
      {"..", "../"},
      {"../../b", "../../b/"},
      {"a/../../b", "../b/"},
      {"./textures", "textures/"},
      {"textures\\base1", "textures/base1/"},
      {"textures/base1/", "textures/base1/"},
      {"a//b", "a/b/"},
      {"a//../b", "a/b/"},
      {"C:/Quake/baseq2/../textures", "C:/Quake/textures/"},
      {"C:\\Quake\\baseq2", "C:/Quake/baseq2/"},
      {"C:/../x", "x/"},
      {"a / b c /d", "a/b c/d/"},
      {"a\t/b", "a\t/b/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.input + "\"");
    std::string path = c.input;
    NormalizePath(path);
    EXPECT_EQ(path, c.result);
  }
}

// Here a ".." at the root is dropped instead of kept, and a space before the first slash does not
// make the path relative.
TEST(NormalizePath, KeepsTheRootOfAnAbsolutePath) {
  struct Case {
    const char* input;
    const char* result;
  } cases[] = {
      {"/abs", "/abs/"},
      {"/../x", "/x/"},
      {"/a/../../b", "/b/"},
      {"//a", "/a/"},
      {"//../x", "/x/"},
      {"\\abs", "/abs/"},
      {"\\\\server\\share", "/server/share/"},
      {" / srv /q2", "/srv/q2/"},
      {"/", "/"},
      {"/..", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.input + "\"");
    std::string path = c.input;
    NormalizePath(path);
    EXPECT_EQ(path, c.result);
  }
}

}  // namespace
}  // namespace morvex

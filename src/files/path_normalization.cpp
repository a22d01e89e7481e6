/*
 * Rebuilds a folder path in one pass: the text is cut at separators, the components go onto a
 * stack from which ".." can remove one, and the stack is joined again.
 */
#include "files/path_normalization.h"

#include <vector>

#include "files/space_trim.h"

namespace morvex {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

void NormalizePath(std::string& path) {
  if (path.find_first_not_of(' ') == std::string::npos) {
    path.clear();
    return;
  }

  // The stack holds views into this copy, so it must not change once the loop has begun.
  std::string working = path;
  // The added separator lets the loop finish the last component too.
  if (!IsSeparator(working.back())) working += '/';

  // On POSIX a leading separator is the root; dropping it would turn an absolute
  // folder into a relative one.
  bool rooted = false;
  bool first = true;
  std::vector<std::string_view> stack;
  size_t start = 0;
  for (size_t i = 0; i < working.size(); ++i) {
    if (!IsSeparator(working[i])) continue;
    const std::string_view component = TrimSpaces(std::string_view(working).substr(start, i - start));
    start = i + 1;
    if (first) {
      first = false;
      if (component.empty()) {
        rooted = true;
        continue;
      }
    }
    if (component == ".") continue;
    if (component == "..") {
      // A ".." kept earlier cannot be undone, so "../../a" keeps both.
      if (!stack.empty() && stack.back() != "..") {
        stack.pop_back();
        continue;
      }
      if (rooted) continue;
    }
    stack.push_back(component);
  }

  std::string result = rooted ? "/" : "";
  for (std::string_view component : stack) {
    if (component.empty()) continue;
    result.append(component);
    result += '/';
  }
  path = result;
}

}  // namespace morvex

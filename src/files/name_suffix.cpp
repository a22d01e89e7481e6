/*
 * Works on names purely as text, without asking the file system; the functions share no state.
 */
#include "files/name_suffix.h"

#include <algorithm>

#include "platform/locale.h"

namespace morvex {

bool EndsWithCaseBlind(std::string_view name, std::string_view suffix) {
  return name.size() >= suffix.size() && ToLower(name.substr(name.size() - suffix.size())) == ToLower(suffix);
}

bool EqualsAsciiCaseBlind(std::string_view a, std::string_view b) {
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return upper(x) == upper(y); });
}

std::string ReplaceExtension(std::string_view path, std::string_view extension) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  std::string result(path);
  // A dot before the last slash belongs to a folder: in "a.b/png" the dot is at 1 and the slash at
  // 3, so a new dot is appended, while "a/b.png" is cut back to "a/b.".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    result.push_back('.');
  } else {
    result.resize(dot + 1);
  }
  result.append(extension);
  return result;
}

}  // namespace morvex

// NormalizePath over arbitrary texts: a folder text with "/" alone, no "."
// components, a final "/", the root kept, and nothing left to do a second time.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/path_normalization.h"

namespace {

// Checks the normalized path against properties worked out from the input alone, without a second
// implementation to compare with. The helpers split the result into components and strip the outer
// spaces of the input, since blank input must give an empty path and the root is judged by the
// first character that is not a space.
bool HasDotComponent(std::string_view path) {
  std::size_t start = 0;
  while (true) {
    const std::size_t end = path.find('/', start);
    if (path.substr(start, end - start) == ".") return true;
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

std::string_view TrimSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string path = input;
  morvex::NormalizePath(path);

  if (path.find('\\') != std::string::npos || path.find("//") != std::string::npos) std::abort();
  if (HasDotComponent(path)) std::abort();
  const std::string_view trimmed = TrimSpaces(input);
  if (trimmed.empty() && !path.empty()) std::abort();
  if (!path.empty() && !path.ends_with('/')) std::abort();
  // A leading backslash counts as a root too, so " \a" must give a path that starts with "/".
  const bool rootedInput = trimmed.starts_with('/') || trimmed.starts_with('\\');
  if (path.starts_with('/') != rootedInput) std::abort();

  std::string again = path;
  morvex::NormalizePath(again);
  if (again != path) std::abort();
  return 0;
}

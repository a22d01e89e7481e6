// NormalizePath over arbitrary texts. The first byte picks the options and the
// current directory; the rest is the path.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/path_normalization.h"

namespace {

constexpr std::string_view kCurrentDirectories[] = {"/work", "/", "C:\\work", "C:\\"};

bool HasDotComponent(std::string_view path) {
  std::size_t start = 0;
  while (true) {
    const std::size_t end = path.find('/', start);
    if (path.substr(start, end - start) == ".") return true;
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

bool HasDotDotComponent(std::string_view path) {
  return path == ".." || path.starts_with("../") || path.find("/../") != std::string_view::npos ||
         path.ends_with("/..");
}

std::string_view TrimSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint32_t options = data[0] & 3u;
  const std::string_view currentDirectory = kCurrentDirectories[(data[0] >> 2) & 3u];
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);

  std::string path = input;
  morvex::NormalizePath(path, options, currentDirectory);

  if (path.find('\\') != std::string::npos || path.find("//") != std::string::npos) std::abort();
  if (HasDotComponent(path)) std::abort();
  if (TrimSpaces(input).empty() && !path.empty()) std::abort();
  if (options == 0) {
    if (!path.empty() && !path.ends_with('/')) std::abort();
    const std::string_view trimmed = TrimSpaces(input);
    const bool rootedInput = trimmed.starts_with('/') || trimmed.starts_with('\\');
    if (path.starts_with('/') != rootedInput) std::abort();
  }
  if ((options & morvex::PathNoTrailingSlash) != 0 && path.ends_with('/') && path != "/") std::abort();

  // Putting a path below the current directory may leave a ".." after a named
  // component, which a second pass then resolves; every other result is final.
  if ((options & morvex::PathPrefixCurrentDir) == 0 || !HasDotDotComponent(path)) {
    std::string again = path;
    morvex::NormalizePath(again, options, currentDirectory);
    if (again != path) std::abort();
  }
  return 0;
}

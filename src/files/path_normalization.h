#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morvex {

// Bits of NormalizePath's options word.
constexpr std::uint32_t PathNoTrailingSlash = 1;
constexpr std::uint32_t PathPrefixCurrentDir = 2;

// Rewrites a folder path as typed into the form file names are composed with: "/"
// as the only separator, no "." components, ".." resolved against the named
// component before it, spaces around components removed, and a final "/". A path
// that begins with a separator stays rooted at "/", which ".." cannot remove. A
// path of spaces alone becomes "". With PathPrefixCurrentDir, a relative result
// without a drive is put below `currentDirectory` (as the platform reports it).
void NormalizePath(std::string& path, std::uint32_t options, std::string_view currentDirectory = {});

}  // namespace morvex

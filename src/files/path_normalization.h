#pragma once

#include <string>

namespace morvex {

// Rewrites a folder path as typed into the form file names are composed with: "/"
// as the only separator, no "." components, ".." resolved against the named
// component before it, spaces around components removed, and a final "/". A path
// that begins with a separator stays rooted at "/", which ".." cannot remove. A
// path of spaces alone becomes "".
void NormalizePath(std::string& path);

}  // namespace morvex

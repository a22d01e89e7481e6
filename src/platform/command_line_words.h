#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvex {

// A Windows command line split into its words, the program's name first, by the
// system's rules except that a `"` is never part of a word (no path holds one):
// backslashes before it are kept, so "C:\my base\" ends at its own quote rather
// than swallowing every argument after it.
std::vector<std::string> SplitCommandLine(std::string_view line);

}  // namespace morvex

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvex {

// A Windows command line split into its words, the program's name first, by
// the system's usual rules but for one: a `"` is never part of a word, since no
// path can hold one. Backslashes before a `"` are all kept, and the `"` opens
// or closes the quoted part as any other does. So the quoted folder
// "C:\my base\" ends at its own closing quote, with its backslash, where the
// usual rules would read `\"` as a quote inside the word and swallow every
// argument after it.
std::vector<std::string> SplitCommandLine(std::string_view line);

}  // namespace morvex

#pragma once

#include <string>
#include <vector>

namespace morvex {

// Image paths exactly as they will be opened, in the order they were found.
using SourceList = std::vector<std::string>;

}  // namespace morvex

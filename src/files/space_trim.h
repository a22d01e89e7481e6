#pragma once

#include <string_view>

namespace morvex {

// `text` without its leading and trailing spaces (character 32 only; tabs stay).
std::string_view TrimSpaces(std::string_view text);

}  // namespace morvex

#pragma once

#include <string_view>

namespace morvex {

// True when `name` ends in `suffix`, letters compared without regard to case.
bool EndsWithCaseBlind(std::string_view name, std::string_view suffix);

}  // namespace morvex

#pragma once

#include <string>
#include <string_view>

namespace morvex {

// Selects the user's default locale for character classification; called once at start.
void SelectUserLocale();

// A to Z and a to z map onto each other; other bytes follow the selected locale.
char ToUpperChar(char c);
char ToLowerChar(char c);
std::string ToUpper(std::string_view text);
std::string ToLower(std::string_view text);

}  // namespace morvex

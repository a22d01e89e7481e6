#pragma once

#include <string>
#include <string_view>

namespace morvex {

// The program keeps text as UTF-8; the system's calls take UTF-16. Invalid
// sequences become U+FFFD either way.
std::wstring WideText(std::string_view utf8);
std::string Utf8Text(std::wstring_view wide);

}  // namespace morvex

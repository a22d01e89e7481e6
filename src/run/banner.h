#pragma once

#include <string_view>

namespace morvex {

class Console;

// The rule, the program's name, its purpose and the closing line between rules.
void PrintBanner(Console& console);

// Writes `line` centred in the console window and ends the line.
void WriteCentered(Console& console, std::string_view line);

}  // namespace morvex

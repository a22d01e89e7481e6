#pragma once

namespace morvex {

class Console;

// The rule, the program's name, its purpose and the closing line between rules.
void PrintBanner(Console& console);

}  // namespace morvex

#pragma once

namespace morvex {

class Console;
struct ProgramState;

// The syntax line, one line per named option in table order with the descriptions
// in one column, the footer when there is one, then a wait for a key.
void PrintUsage(const ProgramState& state, Console& console);

}  // namespace morvex

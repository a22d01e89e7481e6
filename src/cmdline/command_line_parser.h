#pragma once

#include <string>
#include <vector>

namespace morvex {

class Console;
struct OptionSpec;
struct ProgramState;

// Matches `arguments` (the program's path first) against the option table: applies
// switches, hands checked values to the handlers and reports the first argument
// error. An empty argument ends the command line. Without `allowNoArguments` an
// empty command line, or -Help first, prints the usage sheet. True when the run
// goes on, false when it stops.
[[nodiscard]] bool ParseCommandLine(ProgramState& state, Console& console, const std::vector<std::string>& arguments,
                                    bool allowNoArguments);

// Tests each value against its value kind ("VAL": a number from 0 to 256). Passing
// values land at their positions in `validated`. Each failing value prints its own
// line and sets the run status to 1. True when every value passed.
[[nodiscard]] bool CheckOptionValues(ProgramState& state, Console& console, const OptionSpec& entry,
                                     const std::vector<std::string>& values, std::vector<std::string>& validated);

}  // namespace morvex

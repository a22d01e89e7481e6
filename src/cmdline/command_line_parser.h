#pragma once

#include <string>
#include <vector>

namespace morvex {

class Console;
struct OptionSpec;
struct ProgramState;

// How the command line ended its parse.
enum class [[nodiscard]] ParseResult {
  kGoesOn,         // every option applied: the run goes on
  kStops,          // the usage sheet, or the line about an unknown argument or missing values
  kValueRejected,  // an option value out of range, reported on its own line
};

// Matches `arguments` (the program's path first) against the option table: applies
// switches, hands checked values to the handlers and reports the first argument
// error. An empty argument ends the command line. Without `allowNoArguments` an
// empty command line, or -Help first, prints the usage sheet.
ParseResult ParseCommandLine(ProgramState& state, Console& console, const std::vector<std::string>& arguments,
                             bool allowNoArguments);

// Tests each value against its value kind ("VAL": a number from 0 to 256). Passing
// values land at their positions in `validated`. Each failing value prints its own
// line. True when every value passed.
[[nodiscard]] bool CheckOptionValues(Console& console, const OptionSpec& entry, const std::vector<std::string>& values,
                                     std::vector<std::string>& validated);

}  // namespace morvex

/*
 * Walks the arguments from index 1 and looks each one up in the option table of the program state.
 * An option with values collects them, has them checked by CheckOptionValues and passes them to
 * its handler; a switch sets bits in its target; the help option ends the walk. The result tells
 * the caller whether to go on, stop, or report a rejected value. What was applied before a stop
 * stays applied.
 */
#include "cmdline/command_line_parser.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "cmdline/number_text.h"
#include "cmdline/option_table.h"
#include "cmdline/program_state.h"
#include "cmdline/usage_sheet.h"
#include "files/space_trim.h"
#include "platform/console.h"
#include "platform/locale.h"

namespace morvex {
namespace {

// An index past the end gives an empty string, so callers need one test for both an empty argument
// and the end of the list. The string is static because a reference to it is returned.
const std::string& Argument(const std::vector<std::string>& arguments, size_t index) {
  static const std::string kPastTheEnd;
  return index < arguments.size() ? arguments[index] : kPastTheEnd;
}

// An entry without a name or abbreviation matches nothing, so that an argument
// of spaces alone is never taken for it.
bool Matches(std::string_view upperArgument, std::string_view field) {
  return !field.empty() && ToUpper(field) == upperArgument;
}

// Spaces around the argument and letter case do not count, but the whole name must match: there is
// no matching by prefix. If two entries match, the first in the table wins.
std::optional<size_t> FindOption(const OptionTable& table, std::string_view argument) {
  const std::string wanted = ToUpper(TrimSpaces(argument));
  for (size_t i = 0; i < table.entries.size(); ++i) {
    const OptionSpec& entry = table.entries[i];
    if (Matches(wanted, entry.name) || Matches(wanted, entry.abbreviation)) return i;
  }
  return std::nullopt;
}

void PrintQuoted(Console& console, std::string_view lead, std::string_view argument) {
  console.Write(lead);
  console.Write("\"");
  console.Write(PrintableName(argument));
  console.WriteLine("\"");
}

// Writes the entry's syntax between double quotes and ends the line, leaving the
// console at light grey.
void PrintOptionSyntax(Console& console, const OptionSpec& entry) {
  console.SetColor(kColorLightGrey);
  console.Write("\"");
  WriteOptionSyntax(console, entry);
  console.SetColor(kColorLightGrey);
  console.WriteLine("\"");
}

// A divisor of texture sides: a whole power of two from 1 to 64.
constexpr std::string_view kDivisorKind = "DIV";
constexpr double kLargestDivisor = 64;

bool IsDivisor(double number) {
  // Written as a negated range so that NaN fails too, and done first so that the cast below is
  // within range. 0.5 fails the range, 2.5 the whole-number test and 48 the single-bit test; 32
  // passes.
  if (!(number >= 1 && number <= kLargestDivisor) || number != std::floor(number)) return false;
  return std::has_single_bit(static_cast<std::uint32_t>(number));
}

}  // namespace

ParseResult ParseCommandLine(ProgramState& state, Console& console, const std::vector<std::string>& arguments,
                             bool allowNoArguments) {
  if (!Argument(arguments, 1).empty()) console.WriteLine(":: Parsing command line parameters");

  bool headerPrinted = false;
  // Index 0 is the program's own name.
  size_t index = 1;
  while (!Argument(arguments, index).empty()) {
    const std::string& argument = Argument(arguments, index);
    const std::optional<size_t> found = FindOption(state.optionTable, argument);
    if (!found) {
      // The loop condition has ruled out an empty argument, so there is a first character to look
      // at.
      PrintQuoted(console, argument[0] == '-' ? "   Argument unknown: " : "   Lonely parameter: ", argument);
      return ParseResult::kStops;
    }
    OptionSpec& entry = state.optionTable.entries[*found];

    if (entry.kind == OptionKind::kValue) {
      std::vector<std::string> values;
      for (std::int32_t i = 0; i < entry.valueCount; ++i) {
        // Whatever follows is taken as a value, even if it looks like an option. With the option
        // at 1 and one value, index ends at 2, and the step after the handler moves it to 3.
        const std::string& value = Argument(arguments, ++index);
        if (value.empty()) {
          console.Write("   Missing parameters: ");
          PrintOptionSyntax(console, entry);
          return ParseResult::kStops;
        }
        values.push_back(value);
      }
      std::vector<std::string> validated;
      // All values are checked before the handler runs, so it never sees a partly valid set.
      if (!CheckOptionValues(console, entry, values, validated)) return ParseResult::kValueRejected;
      // The handler receives the whole state, so `entry` is not used after the call.
      entry.handler(state, console, validated);
      ++index;
      continue;
    }

    if (entry.kind == OptionKind::kSwitch) {
      // A repeated switch does nothing and its description is not printed again; the mark is kept
      // in the state's table.
      if (!entry.applied) {
        *entry.switchTarget |= entry.switchMask;
        entry.applied = true;
        if (!headerPrinted) {
          headerPrinted = true;
          console.WriteLine(":: OPTIONS");
        }
        console.Write("   ");
        console.WriteLine(entry.description);
      }
      ++index;
      continue;
    }

    // The help option: what follows it is not read.
    allowNoArguments = false;
    break;
  }

  // An index still at 1 means that no option was completed: there were no arguments, or help came
  // first.
  if (index == 1 && !allowNoArguments) {
    PrintUsage(state, console);
    return ParseResult::kStops;
  }
  return ParseResult::kGoesOn;
}

bool CheckOptionValues(Console& console, const OptionSpec& entry, const std::vector<std::string>& values,
                       std::vector<std::string>& validated) {
  // A bad value does not end the loop, so each one gets its message. Its place in validated stays
  // empty, which keeps the others at their own positions.
  bool outcome = true;
  const std::vector<ValueKind> kinds = SplitValueKinds(entry);
  validated.assign(values.size(), std::string());
  for (size_t i = 0; i < values.size(); ++i) {
    // A value without a kind gets an empty one and passes unchecked. So a value that fails has an
    // entry in kinds, which the message below relies on.
    const std::string_view kind = i < kinds.size() ? std::string_view(kinds[i].first) : std::string_view();
    const double number = TextToNumber(values[i]);
    bool passes = true;
    // Both ends are included: 256 passes and 256.5 does not.
    if (kind == "VAL") passes = number >= 0 && number <= 256;
    if (kind == kDivisorKind) passes = IsDivisor(number);
    if (passes) {
      validated[i] = values[i];
      continue;
    }
    console.Write(entry.name);
    console.Write(": <");
    console.Write(kinds[i].second);
    console.Write("> must be ");
    console.WriteLine(kind == kDivisorKind ? "a power of two from 1 to 64" : "a value between 0 and 256 (included)");
    outcome = false;
  }
  return outcome;
}

}  // namespace morvex

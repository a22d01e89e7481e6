#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvex {

class Console;
struct ProgramState;

// Receives an option's validated values, first value first.
using OptionHandler = void (*)(ProgramState& state, Console& console,
                               const std::vector<std::string>& values);

// One option. An empty text stands for "none".
struct OptionSpec {
  std::string name;
  std::string abbreviation;
  std::string valueKinds;
  std::string description;
  std::uint32_t* switchTarget = nullptr;
  OptionHandler handler = nullptr;
  std::int32_t bitsOrCount = 0;
  std::uint8_t applied = 0;
};

// The options in registration order; it starts with one empty entry.
struct OptionTable {
  std::vector<OptionSpec> entries = std::vector<OptionSpec>(1);
};

// A value-kind word split at its first ":": the upper-cased prefix, which says how a
// value is tested, and the label the user sees.
using ValueKind = std::pair<std::string, std::string>;

// Registers one option. `kind` is a number in canonical form for a switch (its bit
// mask; `switchTarget` receives the bits) or for the help option (no target), and
// otherwise the value-kind words of a value option, whose values go to `handler`.
// The abbreviation is the name's characters that upper-casing leaves unchanged.
void AddOption(OptionTable& table, std::string_view name, std::uint32_t* switchTarget,
               OptionHandler handler, std::string_view kind, std::string_view description);

// Releases every entry and the table itself.
void FreeOptions(OptionTable& table);

// The entry's `bitsOrCount` value-kind words, in order.
std::vector<ValueKind> SplitValueKinds(const OptionSpec& entry);

// The name with its abbreviation in white and the rest in light grey, then, for a
// value option, " <label>" per value in dark grey. No line end; the colour is left
// as last set.
void WriteOptionSyntax(Console& console, const OptionSpec& entry);

}  // namespace morvex

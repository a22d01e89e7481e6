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
using OptionHandler = void (*)(ProgramState& state, Console& console, const std::vector<std::string>& values);

// What an option does when it is given: shows the usage sheet, sets bits in a
// switch word, or hands its values to a handler.
enum class OptionKind { kHelp, kSwitch, kValue };

// One option. An empty text stands for "none".
struct OptionSpec {
  std::string name;
  std::string abbreviation;
  std::string valueKinds;  // kValue: one word per value, "KIND:Label"
  std::string description;
  OptionKind kind = OptionKind::kHelp;
  std::uint32_t* switchTarget = nullptr;  // kSwitch: the word that receives switchMask
  std::uint32_t switchMask = 0;
  OptionHandler handler = nullptr;  // kValue
  std::int32_t valueCount = 0;      // kValue: the number of words in valueKinds
  bool applied = false;             // kSwitch: given once already
};

// The options in registration order; it starts with one empty entry.
struct OptionTable {
  std::vector<OptionSpec> entries = std::vector<OptionSpec>(1);
};

// A value-kind word split at its first ":": the upper-cased prefix, which says how a
// value is tested, and the label the user sees.
using ValueKind = std::pair<std::string, std::string>;

// Register one option each, after those registered before; a last entry without a
// name is taken afresh instead. The name and the value kinds lose surrounding
// spaces; the abbreviation is the name's characters that upper-casing leaves
// unchanged.
void AddHelpOption(OptionTable& table, std::string_view name, std::string_view description);
void AddSwitchOption(OptionTable& table, std::string_view name, std::uint32_t* switchTarget, std::uint32_t mask,
                     std::string_view description);
// `valueKinds` holds one word per value, separated by single spaces.
void AddValueOption(OptionTable& table, std::string_view name, OptionHandler handler, std::string_view valueKinds,
                    std::string_view description);

// The entry's `valueCount` value-kind words, in order.
std::vector<ValueKind> SplitValueKinds(const OptionSpec& entry);

// The name with its abbreviation in white and the rest in light grey, then, for a
// value option, " <label>" per value in dark grey. No line end; the colour is left
// as last set.
void WriteOptionSyntax(Console& console, const OptionSpec& entry);

}  // namespace morvex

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

}  // namespace morvex

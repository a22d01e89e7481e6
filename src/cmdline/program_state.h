#pragma once

#include <string>

#include "cmdline/option_table.h"
#include "cmdline/run_options.h"

namespace morvex {

// Everything program-wide that one run reads and writes. A fresh instance is a
// fresh program, so tests start from a known state. Not copyable: the option
// table points into the run options of its own instance.
struct ProgramState {
  ProgramState() = default;
  ProgramState(const ProgramState&) = delete;
  ProgramState& operator=(const ProgramState&) = delete;

  OptionTable optionTable;
  RunOptions runOptions;
  std::string imageExtensionFilter;
  std::string usageFooter;
};

}  // namespace morvex

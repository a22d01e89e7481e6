#pragma once

#include <cstdint>
#include <string>

#include "cmdline/option_table.h"
#include "cmdline/run_options.h"

namespace morvex {

// Everything program-wide that one run reads and writes. A fresh instance is a
// fresh program, so tests start from a known state.
struct ProgramState {
  OptionTable optionTable;
  RunOptions runOptions;
  std::int32_t runStatus = 0;
  std::string imageExtensionFilter;
  std::string usageFooter;
};

}  // namespace morvex

#pragma once

#include <string>

#include "support/run_binary.h"

namespace morvex::testing {

// Runs the built program in `folder` with `arguments` written after its path on
// the command line exactly as given, quotes and backslashes as a user types
// them, and no input.
BinaryRun RunCommandLine(const std::string& arguments, const std::string& folder);

}  // namespace morvex::testing

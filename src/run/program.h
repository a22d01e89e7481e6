#pragma once

#include <string>
#include <vector>

namespace morvex {

struct Platform;
struct ProgramState;

// One whole conversion run. `arguments` holds the program's path first, as the
// process received it. Returns the exit status.
int RunProgram(Platform& platform, ProgramState& state, const std::vector<std::string>& arguments);

}  // namespace morvex

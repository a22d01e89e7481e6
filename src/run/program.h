#pragma once

#include <string>
#include <vector>

namespace morvex {

class Console;
struct Platform;
struct ProgramState;

// One whole conversion run. `arguments` holds the program's path first, as the
// process received it. Returns the exit status.
int RunProgram(Platform& platform, ProgramState& state, const std::vector<std::string>& arguments);

// The entry's last resort when memory the run needed was refused: ends the line
// under way, puts the colour back and says why the run stopped. Returns the exit
// status, kOutOfMemoryStatus.
int ReportOutOfMemory(Console& console);

}  // namespace morvex

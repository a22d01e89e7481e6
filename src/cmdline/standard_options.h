#pragma once

namespace morvex {

struct ProgramState;

// Registers the program's fourteen options, in the order the usage sheet lists them.
// The switches act on `state.runOptions.switches`, so `state` must stay in place
// for as long as the table is used.
void RegisterOptions(ProgramState& state);

}  // namespace morvex

#pragma once

#include <string_view>

namespace morvex {

class Console;

// Shows `question`, then "? [", the choices and "]", waits for the first letter of
// an answer and wipes the prompt again, every row of it. Returns the answer's
// position from 1. After a stop and continue the prompt is shown again.
// When input ends the answer is the one keyed "n" (or 0 when there is none), so
// an unattended run never replaces a file.
int AskChoice(Console& console, std::string_view question, std::string_view choices);

}  // namespace morvex

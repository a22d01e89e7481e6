#pragma once

#include <string>
#include <vector>

namespace morvex {

class Console;
struct ProgramState;

// The value handlers of the option table. Each stores its first value, as below,
// in its field of the run options.

// The threshold: the number rounded to the nearest integer, halves to even.
void HandleSetAlpha(ProgramState& state, Console& console, const std::vector<std::string>& values);
// The conversion table path, with ".dat" appended unless it ends so (any case).
void HandleLookUp(ProgramState& state, Console& console, const std::vector<std::string>& values);
// The palette path, with ".act" appended unless it ends so (any case).
void HandlePalette(ProgramState& state, Console& console, const std::vector<std::string>& values);
// The source folder, normalised to end in "/"; nothing when it normalises to nothing.
void HandleFolder(ProgramState& state, Console& console, const std::vector<std::string>& values);
// The map path; unless it ends in ".bsp" (any case) its last four characters become
// ".bsp", with a notice.
void HandleSource(ProgramState& state, Console& console, const std::vector<std::string>& values);
// The preview page's path, as given.
void HandlePreview(ProgramState& state, Console& console, const std::vector<std::string>& values);
// The divisor of every texture's sides: the parser has checked that it is a
// power of two from 1 to 64.
void HandleDownScale(ProgramState& state, Console& console, const std::vector<std::string>& values);

}  // namespace morvex

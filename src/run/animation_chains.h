#pragma once

#include <vector>

#include "run/conversion_loop.h"

namespace morvex {

class Console;
class FileSystem;

// Follows the next frames from each texture the run wrote or found up to date,
// through the run's textures and those beside them on disk. One warning line
// for each whose chain never comes back to it, through a loop without it or to
// a frame that has no texture; a chain that returns, or simply ends, gets none.
// The textures are written all the same; the line says what a compiler
// following the chain would meet.
void ReportAnimationChains(Console& console, FileSystem& files, const std::vector<EntryOutcome>& outcomes);

}  // namespace morvex

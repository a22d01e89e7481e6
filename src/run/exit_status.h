#pragma once

#include "cmdline/command_line_parser.h"
#include "color/palette.h"
#include "run/color_table_file.h"

namespace morvex {

// Every exit status of the program, which scripts rely on, is decided here.

// No image found in the folder or the map's list.
constexpr int kNoImageFoundStatus = 5;
// Memory ran out where the run could not go on, or an image could not get the
// memory it needs even alone.
constexpr int kOutOfMemoryStatus = 6;

// 0 for a run that goes on or stopped at the usage sheet; 1 for a rejected value.
int ExitStatus(ParseResult result);
// 1 to 4 for a palette that ends the run.
int ExitStatus(PaletteResult result);
// 1 to 3 for a table that could not be set up, reported at the run's end.
int ExitStatus(TableResult result);

}  // namespace morvex

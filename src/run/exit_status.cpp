/*
 * Maps what each stage of a run reports to the number the process returns, so one number can come
 * from different stages: 2 means no handle, for a palette or a table alike.
 */
#include "run/exit_status.h"

namespace morvex {

int ExitStatus(ParseResult result) { return result == ParseResult::kValueRejected ? 1 : 0; }

int ExitStatus(PaletteResult result) {
  switch (result) {
    case PaletteResult::kLoaded: return 0;
    case PaletteResult::kNotFound: return 1;
    case PaletteResult::kNoHandle: return 2;
    case PaletteResult::kIoError: return 3;
    case PaletteResult::kNotAct:
    case PaletteResult::kNoPcxPalette:
    case PaletteResult::kNotPak:
    case PaletteResult::kNoColormap:
    case PaletteResult::kBadPak: return 4;
  }
  return 4;
}

int ExitStatus(TableResult result) {
  switch (result) {
    case TableResult::kReady: return 0;
    case TableResult::kNoPalette: return 1;
    case TableResult::kNoHandle: return 2;
    case TableResult::kIoError: return 3;
  }
  // A value outside the enumerators counts as an I/O error.
  return 3;
}

}  // namespace morvex

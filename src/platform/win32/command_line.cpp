#include "platform/command_line.h"

#include <windows.h>

#include "platform/command_line_words.h"
#include "platform/win32/wide_text.h"

namespace morvex {

// main's argv is the command line in the ANSI code page, which loses every
// character outside it, and split by rules that let a quoted folder ending in
// "\" swallow the arguments after it; the wide command line holds every
// character, and is split here.
std::vector<std::string> CommandLineArguments(int /*argc*/, char** /*argv*/) {
  return SplitCommandLine(Utf8Text(::GetCommandLineW()));
}

}  // namespace morvex

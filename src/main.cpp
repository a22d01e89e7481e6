/*
 * Sets up the process-wide memory and locale settings, gathers the console, files, clock, thread
 * count and memory size into one Platform, and returns what RunProgram makes of the arguments as
 * the exit code.
 */
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "cmdline/program_state.h"
#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/locale.h"
#include "platform/memory_size.h"
#include "platform/memory_reuse.h"
#include "platform/platform.h"
#include "platform/processors.h"
#include "platform/native_file_system.h"
#include "platform/terminal_console.h"
#include "run/program.h"
#include "run/thread_count.h"

int main(int argc, char** argv) {
  morvex::KeepFreedMemoryForReuse();
  morvex::SelectUserLocale();
  morvex::TerminalConsole console;
  // When an allocation fails, unwinding destroys everything declared in this block before the
  // handler runs, so the report is written after their memory is released.
  try {
    morvex::NativeFileSystem files;
    morvex::MonotonicClock clock;
    // Null when the variable is unset, hence the empty text passed on below.
    const char* threads = std::getenv("MORVEX_THREADS");
    morvex::Platform platform{console, files, clock,
                              morvex::ThreadCount(threads ? threads : "", morvex::UsableProcessors()),
                              morvex::UsableMemory()};
    morvex::ProgramState state;
    const std::vector<std::string> arguments = morvex::CommandLineArguments(argc, argv);
    return morvex::RunProgram(platform, state, arguments);
  } catch (const std::bad_alloc&) {
    // The console outlives the run: its end restores the terminal as on any other way out.
    return morvex::ReportOutOfMemory(console);
  }
}

#pragma once

#include <signal.h>

#include <string_view>

namespace morvex {

// What SIGINT, SIGTERM, SIGHUP and SIGQUIT undo before the process ends as the
// signal would end it: the terminal's modes and colour, and the temporary files
// being written. Installing is done once per process and also ignores SIGXFSZ,
// so that a write beyond the file-size limit fails instead of ending the run.
void InstallTerminationHandlers();

// The signals that end the run: SIGINT, SIGTERM, SIGHUP and SIGQUIT.
sigset_t TerminatingSignalSet();

// The function that puts the terminal back; it must be async-signal-safe.
void SetTerminalRestore(void (*restore)());

// Creates `path` exclusively, as open() with O_CREAT | O_EXCL would, and notes it
// among the temporary files that a terminating signal removes; any thread may
// create one. The signals are held off meanwhile, so none can come between the
// creation and the note. The file is locked (flock) until ForgetTemporaryFile,
// closed or not, which tells other runs that it is being written. Fails with
// EMFILE when 256 are noted already, and with EEXIST when another run removes
// the file as it is made.
int CreateTemporaryFile(const char* path);
// The file has been renamed or deleted: the signals leave it alone, and its lock is let go.
void ForgetTemporaryFile(std::string_view path);

}  // namespace morvex

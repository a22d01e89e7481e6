#pragma once

namespace morvex {

// Called first on every thread the program starts: the signals that stop,
// continue or end the program are left to the main thread, which waits for keys
// with them in mind and whose handlers give the terminal back and remove the
// file being written. Harmless where the system has no such signals.
void LeaveSignalsToMainThread();

}  // namespace morvex

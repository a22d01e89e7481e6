/*
 * Adds SIGTSTP and SIGCONT to the terminating signals and blocks them all in the calling thread
 * alone.
 */
#include "platform/thread_signals.h"

#include <pthread.h>
#include <signal.h>

#include "platform/posix/termination_signals.h"

namespace morvex {

void LeaveSignalsToMainThread() {
  sigset_t held = TerminatingSignalSet();
  sigaddset(&held, SIGTSTP);
  sigaddset(&held, SIGCONT);
  ::pthread_sigmask(SIG_BLOCK, &held, nullptr);
}

}  // namespace morvex

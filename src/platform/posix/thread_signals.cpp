#include "platform/thread_signals.h"

#include <pthread.h>
#include <signal.h>

#include <initializer_list>

namespace morvex {

void LeaveSignalsToMainThread() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT}) sigaddset(&held, signal);
  ::pthread_sigmask(SIG_BLOCK, &held, nullptr);
}

}  // namespace morvex

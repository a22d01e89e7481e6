#include "platform/posix/termination_signals.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace morvex {
namespace {

constexpr int kTerminatingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A handler may run on any thread, so what it reads is published through atomics
// that need no lock.
std::atomic<void (*)()> terminalRestore{nullptr};
std::atomic<bool> temporaryNoted{false};
char temporaryPath[PATH_MAX];
static_assert(std::atomic<void (*)()>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnTerminatingSignal(int signal) {
  const int savedErrno = errno;
  if (void (*restore)() = terminalRestore.load()) restore();
  if (temporaryNoted.load()) ::unlink(temporaryPath);
  ::signal(signal, SIG_DFL);
  errno = savedErrno;
  ::raise(signal);
}

}  // namespace

sigset_t TerminatingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kTerminatingSignals) sigaddset(&set, s);
  return set;
}

void InstallTerminationHandlers() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_handler = OnTerminatingSignal;
    sigemptyset(&action.sa_mask);
    for (int s : kTerminatingSignals) ::sigaction(s, &action, nullptr);
    ::signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  static_cast<void>(installed);
}

void SetTerminalRestore(void (*restore)()) { terminalRestore.store(restore); }

int CreateTemporaryFile(const char* path) {
  const std::size_t length = std::strlen(path);
  const sigset_t held = TerminatingSignalSet();
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &held, &previous);
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  const int openErrno = errno;
  if (fd >= 0 && length < sizeof temporaryPath) {
    temporaryNoted.store(false);
    std::memcpy(temporaryPath, path, length + 1);
    temporaryNoted.store(true);
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = openErrno;
  return fd;
}

void ForgetTemporaryFile(std::string_view path) {
  if (temporaryNoted.load() && path == std::string_view(temporaryPath)) temporaryNoted.store(false);
}

}  // namespace morvex

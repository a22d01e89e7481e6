#include "platform/posix/termination_signals.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace morvex {
namespace {

constexpr int kTerminatingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A handler may run on any thread, so what it reads is published through atomics
// that need no lock.
std::atomic<void (*)()> terminalRestore{nullptr};
static_assert(std::atomic<void (*)()>::is_always_lock_free);

// The temporary files being written, by the main thread and by the workers that
// write ahead, and the replaced files waiting to be removed under a temporary
// name (at most 128): more slots than both can hold at once.
enum SlotState : int { kFree, kClaimed, kNoted };
struct TemporarySlot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
  // A second descriptor of the file's lock, held until the file is renamed or
  // deleted, whether or not the file itself is still open.
  int lock = -1;
};
constexpr std::size_t kTemporarySlots = 256;
TemporarySlot temporaries[kTemporarySlots];
static_assert(std::atomic<int>::is_always_lock_free);

// Set by a terminating signal: no temporary file is made after it.
std::atomic<bool> ending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// A slot being filled in by another thread (its file made, not yet noted) is
// waited for, a second at most, so that the file it notes is removed too.
void AwaitSlot(const TemporarySlot& slot) {
  constexpr struct timespec kPause {
    0, 1000000
  };
  for (int waited = 0; slot.state.load() == kClaimed && waited < 1000; ++waited) ::nanosleep(&kPause, nullptr);
}

extern "C" void OnTerminatingSignal(int signal) {
  const int savedErrno = errno;
  ending.store(true);
  if (void (*restore)() = terminalRestore.load()) restore();
  for (TemporarySlot& slot : temporaries) {
    AwaitSlot(slot);
    if (slot.state.load() == kNoted) ::unlink(slot.path);
  }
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
  // The signals are held off from before a slot is taken: a handler on this
  // thread would wait for the slot it holds.
  const sigset_t held = TerminatingSignalSet();
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &held, &previous);
  TemporarySlot* slot = nullptr;
  for (TemporarySlot& candidate : temporaries) {
    int free = kFree;
    if (candidate.state.compare_exchange_strong(free, kClaimed)) {
      slot = &candidate;
      break;
    }
  }
  // A file no signal could remove is not made at all, nor one after a signal
  // has begun removing them.
  if (slot == nullptr || length >= sizeof slot->path || ending.load()) {
    if (slot != nullptr) slot->state.store(kFree);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = EMFILE;
    return -1;
  }
  int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  int openErrno = errno;
  // Locked before anything is written, and still named as it was created: a
  // later run that finds the name unlocked removes it, so a file that another
  // run's removal took between its creation and the lock is given up for a
  // new name (EEXIST), and left to that run.
  if (fd >= 0) {
    struct stat opened {
    }, named{};
    int lock = -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &opened) != 0 || ::stat(path, &named) != 0 ||
        opened.st_ino != named.st_ino || opened.st_dev != named.st_dev) {
      openErrno = EEXIST;
    } else if ((lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0)) < 0) {
      openErrno = errno;
    }
    if (lock < 0) {
      ::close(fd);
      fd = -1;
    }
    slot->lock = lock;
  }
  if (fd >= 0) {
    std::memcpy(slot->path, path, length + 1);
    slot->state.store(kNoted);
  } else {
    slot->state.store(kFree);
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = openErrno;
  return fd;
}

void ForgetTemporaryFile(std::string_view path) {
  // Only a forgetting frees a noted slot, so while forgettings take turns no
  // noted slot can be taken for a new file and have its path rewritten as it
  // is read here.
  static std::mutex forgetting;
  const std::lock_guard<std::mutex> hold(forgetting);
  for (TemporarySlot& slot : temporaries) {
    if (slot.state.load() == kNoted && path == std::string_view(slot.path)) {
      // Still noted meanwhile: a signal's removal of a name already gone does nothing.
      ::close(slot.lock);
      slot.lock = -1;
      slot.state.store(kFree);
      return;
    }
  }
}

}  // namespace morvex

#pragma once

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace morvex {

// How work shared between threads gets them: from the system, or in a test from
// a stand-in that grants fewer, or none, so that the paths a busy machine takes
// are seen to give the same result.
class ThreadStarter {
 public:
  ThreadStarter() = default;
  ThreadStarter(const ThreadStarter&) = delete;
  ThreadStarter& operator=(const ThreadStarter&) = delete;
  virtual ~ThreadStarter() = default;

  // Appends a thread running `work` to `threads`, which must have room reserved
  // for it, so that nothing but the start itself can fail once threads run. The
  // thread leaves the stop, continue and end signals to the main thread. False
  // when the system grants no thread.
  [[nodiscard]] virtual bool Start(std::vector<std::jthread>& threads, std::function<void()> work);

  // Told, under the lock of the work the threads share, how many of them wait
  // for work each time that number changes, so that a test sees them at rest.
  virtual void ThreadsWaiting(std::size_t /*count*/) {}
};

// The system's threads.
ThreadStarter& SystemThreads();

}  // namespace morvex

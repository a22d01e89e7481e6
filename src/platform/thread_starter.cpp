/*
 * Wraps the work so that its thread blocks signals before running it, and reports a refused start
 * as false.
 */
#include "platform/thread_starter.h"

#include <system_error>
#include <utility>

#include "platform/thread_signals.h"

namespace morvex {

bool ThreadStarter::Start(std::vector<std::jthread>& threads, std::function<void()> work) {
  try {
    threads.emplace_back([work = std::move(work)] {
      LeaveSignalsToMainThread();
      work();
    });
  } catch (const std::system_error&) {
    // `work` was already moved into the lambda, so it is gone here.
    return false;
  }
  return true;
}

ThreadStarter& SystemThreads() {
  static ThreadStarter system;
  return system;
}

}  // namespace morvex

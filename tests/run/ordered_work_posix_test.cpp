#include "run/ordered_work.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <thread>
#include <vector>

namespace morvex {
namespace {

bool HoldsStopAndContinue() {
  sigset_t held;
  ::pthread_sigmask(SIG_BLOCK, nullptr, &held);
  return sigismember(&held, SIGTSTP) == 1 && sigismember(&held, SIGCONT) == 1 && sigismember(&held, SIGINT) == 1;
}

// A stop or continue taken by a worker would never wake the main thread's wait
// for a key, nor an interrupt remove the file the main thread is writing.
TEST(OrderedWork, LeavesSignalsToTheCallingThread) {
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> onWorkers = 0, holding = 0;
  std::vector<std::size_t> finished;
  OrderedWork(3).Run(
      20,
      [&](std::size_t i) {
        if (std::this_thread::get_id() != caller) {
          ++onWorkers;
          if (HoldsStopAndContinue()) ++holding;
        }
        return i;
      },
      [&](std::size_t i, std::size_t result) {
        EXPECT_EQ(i, result);
        finished.push_back(i);
      });
  EXPECT_EQ(onWorkers, 20);
  EXPECT_EQ(holding, 20);
  EXPECT_EQ(finished.size(), 20u);
  EXPECT_FALSE(HoldsStopAndContinue()) << "the calling thread takes them";
}

}  // namespace
}  // namespace morvex

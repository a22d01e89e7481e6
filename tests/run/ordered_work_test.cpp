#include "run/ordered_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>
#include <string>
#include <vector>

#include "support/limited_threads.h"

namespace morvex {
namespace {

// What a preparation throws reaches the caller at its item's turn, after every
// earlier item was finished, and the workers are stopped.
TEST(OrderedWork, ThrowsAPreparationsExceptionInOrder) {
  std::vector<std::size_t> finished;
  EXPECT_THROW(OrderedWork(4).Run(
                   50,
                   [](std::size_t i) {
                     if (i == 7) throw std::bad_alloc();
                     return i;
                   },
                   [&](std::size_t i, std::size_t) { finished.push_back(i); }),
               std::bad_alloc);
  EXPECT_EQ(finished, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6}));
}

// Every item is finished once, in order, with its own result, and never more
// than the look-ahead beyond the one being finished is started, whether the
// workers or the caller are the slower side, or each in turn.
TEST(OrderedWork, FinishesEveryItemInOrderWithinTheLookAhead) {
  enum class Slow { kNeither, kWorkers, kCaller, kAlternately };
  struct Case {
    std::size_t count;
    unsigned threads;
    Slow slow;
  } cases[] = {
      {2, 2, Slow::kNeither},  {1000, 2, Slow::kNeither},    {1000, 16, Slow::kNeither}, {300, 3, Slow::kWorkers},
      {300, 8, Slow::kCaller}, {300, 5, Slow::kAlternately}, {17, 16, Slow::kCaller},
  };
  const auto pause = [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " items, " + std::to_string(c.threads) + " threads");
    std::atomic<std::size_t> highestStarted{0};
    std::vector<std::size_t> finished;
    bool withinLookAhead = true;
    OrderedWork(c.threads).Run(
        c.count,
        [&](std::size_t i) {
          std::size_t seen = highestStarted.load();
          while (seen < i && !highestStarted.compare_exchange_weak(seen, i)) {
          }
          const bool slowBlock = i / 50 % 2 == 0;
          if (c.slow == Slow::kWorkers || (c.slow == Slow::kAlternately && slowBlock)) pause();
          return i * 3 + 1;
        },
        [&](std::size_t i, std::size_t result) {
          withinLookAhead = withinLookAhead && highestStarted.load() <= i + LookAhead(c.threads);
          finished.push_back(result);
          const bool slowBlock = i / 50 % 2 == 0;
          if (c.slow == Slow::kCaller || (c.slow == Slow::kAlternately && !slowBlock)) pause();
        });
    std::vector<std::size_t> expected(c.count);
    for (std::size_t i = 0; i < c.count; ++i) expected[i] = i * 3 + 1;
    EXPECT_EQ(finished, expected);
    EXPECT_TRUE(withinLookAhead);
  }
}

// A system that grants fewer threads than asked, or none, still gets every item
// prepared and finished once, in order; with none, all on the calling thread.
TEST(OrderedWork, FinishesEveryItemWithTheThreadsTheSystemGrants) {
  for (const unsigned granted : {0U, 1U, 3U}) {
    SCOPED_TRACE(std::to_string(granted) + " threads granted of 8");
    testing::LimitedThreads system(granted);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<std::size_t> preparedByCaller{0};
    std::vector<std::size_t> finished;
    OrderedWork(8, system).Run(
        200,
        [&](std::size_t i) {
          if (std::this_thread::get_id() == caller) ++preparedByCaller;
          return i;
        },
        [&](std::size_t, std::size_t result) { finished.push_back(result); });
    std::vector<std::size_t> expected(200);
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i;
    EXPECT_EQ(finished, expected);
    EXPECT_EQ(system.started, granted);
    EXPECT_EQ(preparedByCaller.load(), granted == 0 ? 200U : 0U);
  }
}

}  // namespace
}  // namespace morvex

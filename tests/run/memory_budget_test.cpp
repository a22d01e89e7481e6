#include "run/memory_budget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "run/ordered_work.h"

namespace morvex {
namespace {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

TEST(ImageMemoryBudget, IsAQuarterOfWhatTheProgramAndItsThreadsLeaveUpToAGibibyte) {
  EXPECT_EQ(ImageMemoryBudget(0, 8), kGiB);  // not told
  EXPECT_EQ(ImageMemoryBudget(2 * kGiB, 1), (2 * kGiB - 64 * kMiB) / 4);
  EXPECT_EQ(ImageMemoryBudget(400 * kMiB, 7), 60 * kMiB);
  EXPECT_EQ(ImageMemoryBudget(100 * kMiB, 8), 0u);  // one image at a time
  EXPECT_EQ(ImageMemoryBudget(64 * kGiB, 64), kGiB);
}

void WaitUntilWaiting(const MemoryBudget& budget, std::size_t count) {
  while (budget.Waiting() < count) std::this_thread::yield();
}

// A claim that does not fit waits until enough is given back; what fits, and
// the oldest item's claim whatever its size, never waits.
TEST(MemoryBudget, HoldsBackAClaimUntilThereIsRoomButNeverTheOldest) {
  MemoryBudget budget(100);
  MemoryBudget::Claim first(budget, 1);
  first.RaiseTo(60);
  std::atomic<bool> granted{false};
  std::jthread second([&] {
    MemoryBudget::Claim claim(budget, 2);
    claim.RaiseTo(50);
    granted = true;
  });
  WaitUntilWaiting(budget, 1);
  EXPECT_FALSE(granted);
  {
    MemoryBudget::Claim oldest(budget, 0);
    oldest.RaiseTo(500);
  }
  EXPECT_FALSE(granted);
  first.ShrinkTo(50);
  second.join();
  EXPECT_TRUE(granted);
  EXPECT_EQ(budget.PeakHeld(), 560u);
}

// A claim larger than the whole budget goes ahead once its item is the oldest,
// and every waiting claim goes ahead once the budget is opened.
TEST(MemoryBudget, LetsAClaimGoAheadAsTheOldestOrWhenOpened) {
  MemoryBudget budget(100);
  std::atomic<int> granted{0};
  const auto claim = [&](std::size_t item) {
    return std::jthread([&budget, &granted, item] {
      MemoryBudget::Claim large(budget, item);
      large.RaiseTo(300);
      ++granted;
    });
  };
  std::jthread third = claim(3);
  WaitUntilWaiting(budget, 1);
  budget.FinishedBelow(3);
  third.join();
  EXPECT_EQ(granted, 1);
  std::jthread fifth = claim(5);
  std::jthread sixth = claim(6);
  WaitUntilWaiting(budget, 2);
  budget.Open();
  fifth.join();
  sixth.join();
  EXPECT_EQ(granted, 3);
}

// The oldest item tried alone waits for the preparation under way to end, but
// not for one that waits for room, which goes on waiting; no preparation starts
// until it is done.
TEST(MemoryBudget, TriesTheOldestItemAloneOnceTheOthersAreDoneOrWaiting) {
  MemoryBudget budget(100);
  budget.FinishedBelow(1);
  std::atomic<bool> decodingDone{false};
  std::atomic<bool> secondGranted{false};
  std::atomic<bool> laterStarted{false};
  std::atomic<bool> alone{false};
  std::atomic<bool> firstHolds{false};
  std::jthread first([&] {
    const MemoryBudget::Preparing preparing(budget);
    MemoryBudget::Claim claim(budget, 2);
    claim.RaiseTo(40);
    firstHolds = true;
    while (!decodingDone) std::this_thread::yield();
  });
  while (!firstHolds) std::this_thread::yield();
  std::jthread second([&] {
    const MemoryBudget::Preparing preparing(budget);
    MemoryBudget::Claim claim(budget, 3);
    claim.RaiseTo(80);
    secondGranted = true;
  });
  WaitUntilWaiting(budget, 1);
  std::jthread later;
  std::jthread retry([&] {
    const MemoryBudget::Alone tried(budget);
    alone = true;
    MemoryBudget::Claim claim(budget, 1);
    claim.RaiseTo(500);
    later = std::jthread([&] {
      const MemoryBudget::Preparing preparing(budget);
      laterStarted = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(laterStarted);
    EXPECT_FALSE(secondGranted);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(alone);
  decodingDone = true;
  retry.join();
  EXPECT_TRUE(alone);
  second.join();
  EXPECT_TRUE(secondGranted);
  later.join();
  EXPECT_TRUE(laterStarted);
}

// Worked by many threads, every item's result is finished in order, and what
// the results hold never passes the budget but for the oldest item's claim,
// even when one claim alone is larger than the budget; an exception thrown
// while workers wait for room still ends the run.
TEST(MemoryBudget, BoundsTheWorkOfManyThreadsInOrder) {
  constexpr std::uint64_t kLimit = 1000;
  const auto size = [](std::size_t i) -> std::uint64_t { return i == 40 ? 2500 : 100 + i * 37 % 400; };
  for (const unsigned threads : {2U, 8U}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    MemoryBudget budget(kLimit);
    std::vector<std::size_t> finished;
    OrderedWork(threads, SystemThreads(), &budget)
        .Run(
            100,
            [&](std::size_t i) {
              MemoryBudget::Claim claim(budget, i);
              claim.RaiseTo(size(i) / 2);
              claim.RaiseTo(size(i));
              return std::pair{i, std::move(claim)};
            },
            [&](std::size_t i, std::pair<std::size_t, MemoryBudget::Claim>&& result) {
              EXPECT_EQ(result.first, i);
              finished.push_back(i);
            });
    EXPECT_EQ(finished.size(), 100u);
    EXPECT_TRUE(std::is_sorted(finished.begin(), finished.end()));
    EXPECT_LE(budget.PeakHeld(), kLimit + 2500);
    EXPECT_GE(budget.PeakHeld(), 2500u);

    MemoryBudget tight(kLimit);
    EXPECT_THROW(OrderedWork(threads, SystemThreads(), &tight)
                     .Run(
                         50,
                         [&](std::size_t i) {
                           MemoryBudget::Claim claim(tight, i);
                           claim.RaiseTo(kLimit);
                           return claim;
                         },
                         [&](std::size_t i, MemoryBudget::Claim&&) {
                           if (i == 0) {
                             WaitUntilWaiting(tight, 1);
                             throw std::runtime_error("stop");
                           }
                         }),
                 std::runtime_error);
  }
}

}  // namespace
}  // namespace morvex

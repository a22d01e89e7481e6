#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/thread_starter.h"
#include "run/memory_budget.h"

namespace morvex {

// How many items the workers may have prepared, or be preparing, beyond the one
// the calling thread is finishing: enough that none of them waits while the
// caller writes, few enough that memory stays a small multiple of the largest
// item times the threads, however long the caller waits (on a question, say).
constexpr std::size_t LookAhead(unsigned threads) { return 2 * std::size_t{threads}; }

// Work on a list whose items may be prepared on any thread but must be finished
// in list order on the calling thread.
class OrderedWork {
 public:
  explicit OrderedWork(unsigned threads, ThreadStarter& starter = SystemThreads(), MemoryBudget* budget = nullptr)
      : threads_(threads), starter_(starter), budget_(budget) {}

  // Calls prepare(i) for every i below `count`, and finish(i, result) in order
  // of i on the calling thread.
  // - With 2 threads or more, workers run `prepare` (which must be safe to call
  //   concurrently) at most LookAhead(threads) items ahead of the one finishing;
  //   otherwise, or with no thread granted, each item is done in turn.
  // - What `prepare` throws is thrown in its item's turn; what `finish` throws
  //   stops the workers first: an exception ends the run as on one thread.
  // - A `budget` is told when each item is done with, and opened before the
  //   workers stop.
  template <typename Prepare, typename Finish>
  void Run(std::size_t count, Prepare prepare, Finish finish) const;

 private:
  unsigned threads_;
  ThreadStarter& starter_;
  MemoryBudget* budget_;
};

template <typename Prepare, typename Finish>
void OrderedWork::Run(std::size_t count, Prepare prepare, Finish finish) const {
  const unsigned threads = threads_;
  using Result = decltype(prepare(std::size_t{0}));
  const auto finished = [&](std::size_t i) {
    if (budget_ != nullptr) budget_->FinishedBelow(i + 1);
  };
  const auto inTurn = [&] {
    for (std::size_t i = 0; i < count; ++i) {
      finish(i, prepare(i));
      finished(i);
    }
  };
  if (threads < 2 || count < 2) return inTurn();

  struct Slot {
    std::optional<Result> result;
    std::exception_ptr failure;
    bool ready() const { return result.has_value() || failure != nullptr; }
  };
  const std::size_t window = LookAhead(threads);
  std::mutex mutex;
  std::condition_variable resultReady;
  std::condition_variable roomFreed;
  std::vector<Slot> slots(window);  // item i waits in slot i % window
  std::size_t next = 0;             // the next item a worker takes
  std::size_t taken = 0;            // items the caller has taken
  std::size_t sleeping = 0;         // workers waiting for room
  bool wakeSent = false;            // a sleeping worker has been woken and not yet run

  // Waking a thread costs the waker a system call and often a signal between
  // processors, so a worker wakes the next sleeper only as it takes an item,
  // one at a time, and the caller, whose time bounds the run, starts such a
  // chain only once half the window is free or when it must wait itself.
  const auto room = [&] { return next < count && next < taken + window; };
  const auto wakeOne = [&](std::unique_lock<std::mutex>& lock) {
    if (sleeping == 0 || wakeSent || !room()) return;
    wakeSent = true;
    lock.unlock();
    roomFreed.notify_one();
    lock.lock();
  };

  const auto work = [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      while (next < count && !room()) {
        starter_.ThreadsWaiting(++sleeping);
        roomFreed.wait(lock);
        starter_.ThreadsWaiting(--sleeping);
        wakeSent = false;
      }
      if (next >= count) return;
      const std::size_t item = next++;
      // The others may stop waiting now; until then a freed slot is for one of them.
      if (next == count) {
        roomFreed.notify_all();
      } else {
        wakeOne(lock);
      }
      lock.unlock();
      std::optional<Result> result;
      std::exception_ptr failure;
      try {
        result.emplace(prepare(item));
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      Slot& slot = slots[item % window];
      slot.result = std::move(result);
      slot.failure = failure;
      if (item == taken) resultReady.notify_one();
    }
  };
  std::vector<std::jthread> workers;
  workers.reserve(threads);
  const auto stopWorkers = [&] {
    {
      const std::lock_guard lock(mutex);
      next = count;
    }
    roomFreed.notify_all();
    if (budget_ != nullptr) budget_->Open();
    workers.clear();  // joins them
  };
  // When the system gives fewer threads, those started do the work.
  while (workers.size() < threads && starter_.Start(workers, work)) {
  }
  if (workers.empty()) return inTurn();

  try {
    for (std::size_t i = 0; i < count; ++i) {
      Slot& slot = slots[i % window];
      {
        std::unique_lock lock(mutex);
        while (!slot.ready()) {
          wakeOne(lock);
          if (!slot.ready()) resultReady.wait(lock);
        }
        if (slot.failure != nullptr) std::rethrow_exception(std::exchange(slot.failure, nullptr));
        Result result = std::move(*slot.result);
        slot.result.reset();
        ++taken;
        if (next - taken <= window / 2) wakeOne(lock);
        lock.unlock();
        finish(i, std::move(result));
      }
      finished(i);
    }
  } catch (...) {
    stopWorkers();
    throw;
  }
  workers.clear();  // joins them
}

}  // namespace morvex

#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace morvex {

// How many items the workers may have prepared, or be preparing, beyond the one
// the calling thread is finishing: enough that none of them waits while the
// caller writes, few enough that memory stays a small multiple of the largest
// item times the threads, however long the caller waits (on a question, say).
constexpr std::size_t LookAhead(unsigned threads) { return 2 * std::size_t{threads}; }

// Calls prepare(i) for every i below `count` and finish(i, result) strictly in
// the order of i on the calling thread. With 2 threads or more, that many
// workers run `prepare`, never more than LookAhead(threads) items ahead of the
// item being finished; with fewer, each item is prepared and finished in turn
// on the calling thread. `prepare` must be safe to call concurrently.
template <typename Prepare, typename Finish>
void RunInOrder(std::size_t count, unsigned threads, Prepare prepare, Finish finish) {
  using Result = decltype(prepare(std::size_t{0}));
  if (threads < 2 || count < 2) {
    for (std::size_t i = 0; i < count; ++i) finish(i, prepare(i));
    return;
  }

  const std::size_t window = LookAhead(threads);
  std::mutex mutex;
  std::condition_variable resultReady;
  std::condition_variable roomFreed;
  std::vector<std::optional<Result>> slots(window);  // item i waits in slot i % window
  std::size_t next = 0;                              // the next item a worker takes
  std::size_t taken = 0;                             // items the caller has taken

  const auto work = [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      roomFreed.wait(lock, [&] { return next >= count || next < taken + window; });
      if (next >= count) return;
      const std::size_t item = next++;
      // The others may stop waiting now; until then a freed slot is for one of them.
      if (next == count) roomFreed.notify_all();
      lock.unlock();
      Result result = prepare(item);
      lock.lock();
      slots[item % window].emplace(std::move(result));
      if (item == taken) resultReady.notify_one();
    }
  };
  std::vector<std::thread> workers;
  workers.reserve(threads);
  for (unsigned t = 0; t < threads; ++t) workers.emplace_back(work);

  for (std::size_t i = 0; i < count; ++i) {
    std::optional<Result>& slot = slots[i % window];
    std::unique_lock lock(mutex);
    resultReady.wait(lock, [&] { return slot.has_value(); });
    Result result = std::move(*slot);
    slot.reset();
    ++taken;
    lock.unlock();
    roomFreed.notify_one();
    finish(i, std::move(result));
  }
  for (std::thread& worker : workers) worker.join();
}

}  // namespace morvex

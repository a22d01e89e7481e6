#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/memory_claim.h"

namespace morvex {

// The most memory the images in flight may hold together.
constexpr std::uint64_t kMostImageMemory = std::uint64_t{1} << 30;

// What a run needs besides its images: the program and its two colour tables,
// and for each thread its stack and its decoder's own state.
constexpr std::uint64_t kProgramMemory = std::uint64_t{48} << 20;
constexpr std::uint64_t kThreadMemory = std::uint64_t{16} << 20;

// The memory the images in flight may hold together: a quarter of what the
// process may use once the program and its `threads` have their room, and
// never more than kMostImageMemory, so that a list of large images is worked
// through a few at a time rather than all at once. A system that does not tell
// its memory gets kMostImageMemory.
std::uint64_t ImageMemoryBudget(std::uint64_t usableMemory, unsigned threads = 1);

// Memory shared by the items of a list worked on by several threads and
// finished in list order. An item waits for room until the others give back
// enough, except the oldest item not yet finished, which never waits, so that
// the list goes on whatever one item needs: what is held stays within the
// budget but for that one item's claim.
class MemoryBudget {
 public:
  explicit MemoryBudget(std::uint64_t bytes) : limit_(bytes) {}

  // One item's share, given back when the claim ends.
  class Claim final : public MemoryClaim {
   public:
    Claim() = default;
    Claim(MemoryBudget& budget, std::size_t item) : budget_(&budget), item_(item) {}
    Claim(Claim&& other) noexcept;
    Claim& operator=(Claim&& other) noexcept;
    ~Claim() override { ShrinkTo(0); }

    void RaiseTo(std::uint64_t bytes) override;
    // Gives back what is held beyond `bytes`.
    void ShrinkTo(std::uint64_t bytes);

   private:
    MemoryBudget* budget_ = nullptr;
    std::size_t item_ = 0;
    std::uint64_t held_ = 0;
  };

  // Held while an item is prepared; waits first while an item is tried alone.
  class Preparing {
   public:
    explicit Preparing(MemoryBudget& budget);
    ~Preparing();
    Preparing(const Preparing&) = delete;
    Preparing& operator=(const Preparing&) = delete;

   private:
    MemoryBudget& budget_;
  };

  // Held while the oldest item is tried again after the system refused it
  // memory: no other item starts its preparation meanwhile, and the wait is
  // until every one under way has ended or waits for room, which it then goes
  // on doing. Only the oldest item may hold it.
  class Alone {
   public:
    explicit Alone(MemoryBudget& budget);
    ~Alone();
    Alone(const Alone&) = delete;
    Alone& operator=(const Alone&) = delete;

   private:
    MemoryBudget& budget_;
  };

  // Every item below `item` is finished: `item` is now the oldest.
  void FinishedBelow(std::size_t item);
  // From now on nobody waits: the work is being stopped.
  void Open();

  // What was held at most at any time, and how many items wait for room now.
  std::uint64_t PeakHeld() const;
  std::size_t Waiting() const;

 private:
  void Take(std::size_t item, std::uint64_t bytes);
  void Give(std::uint64_t bytes);

  const std::uint64_t limit_;
  mutable std::mutex mutex_;
  std::condition_variable roomFreed_;
  std::uint64_t held_ = 0;
  std::uint64_t peak_ = 0;
  std::size_t oldest_ = 0;
  std::size_t waiting_ = 0;
  std::size_t preparing_ = 0;
  bool alone_ = false;
  bool open_ = false;
};

}  // namespace morvex

/*
 * Shares one limit on bytes among threads, with one mutex guarding the counts and one condition
 * variable for every wait. A claim grows through Take, which may block, and shrinks through Give,
 * which wakes the waiters. FinishedBelow passes the oldest item's exemption from waiting on to the
 * next, and Open ends all waiting.
 */
#include "run/memory_budget.h"

#include <algorithm>
#include <utility>

namespace morvex {

std::uint64_t ImageMemoryBudget(std::uint64_t usableMemory, unsigned threads) {
  if (usableMemory == 0) return kMostImageMemory;
  // With 1 GiB usable and 4 threads, 48 + 4 * 16 = 112 MiB are set aside and a quarter of the
  // other 912 is 228 MiB. The inner min makes the result 0, not a wrapped number, when less is
  // usable than is set aside.
  const std::uint64_t besides = kProgramMemory + kThreadMemory * std::max(threads, 1u);
  return std::min(kMostImageMemory, (usableMemory - std::min(usableMemory, besides)) / 4);
}

MemoryBudget::Claim::Claim(Claim&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), item_(other.item_), held_(std::exchange(other.held_, 0)) {}

MemoryBudget::Claim& MemoryBudget::Claim::operator=(Claim&& other) noexcept {
  if (this != &other) {
    // Must come before budget_ is replaced, or the old budget would count these bytes as held for
    // good.
    ShrinkTo(0);
    budget_ = std::exchange(other.budget_, nullptr);
    item_ = other.item_;
    held_ = std::exchange(other.held_, 0);
  }
  return *this;
}

void MemoryBudget::Claim::RaiseTo(std::uint64_t bytes) {
  if (budget_ == nullptr || bytes <= held_) return;
  budget_->Take(item_, bytes - held_);
  held_ = bytes;
}

void MemoryBudget::Claim::ShrinkTo(std::uint64_t bytes) {
  if (budget_ == nullptr || bytes >= held_) return;
  budget_->Give(held_ - bytes);
  held_ = bytes;
}

void MemoryBudget::Take(std::size_t item, std::uint64_t bytes) {
  std::unique_lock lock(mutex_);
  // The oldest item can push held_ past limit_, so the min keeps the unsigned difference at 0.
  const auto room = [&] { return open_ || item <= oldest_ || (!alone_ && bytes <= limit_ - std::min(held_, limit_)); };
  if (!room()) {
    ++waiting_;
    // An item tried alone waits for this one to wait.
    if (alone_) roomFreed_.notify_all();
    roomFreed_.wait(lock, room);
    --waiting_;
  }
  held_ += bytes;
  peak_ = std::max(peak_, held_);
}

void MemoryBudget::Give(std::uint64_t bytes) {
  {
    const std::lock_guard lock(mutex_);
    held_ -= bytes;
    if (waiting_ == 0) return;
  }
  roomFreed_.notify_all();
}

MemoryBudget::Preparing::Preparing(MemoryBudget& budget) : budget_(budget) {
  std::unique_lock lock(budget_.mutex_);
  budget_.roomFreed_.wait(lock, [this] { return budget_.open_ || !budget_.alone_; });
  ++budget_.preparing_;
}

MemoryBudget::Preparing::~Preparing() {
  const std::lock_guard lock(budget_.mutex_);
  --budget_.preparing_;
  if (budget_.alone_) budget_.roomFreed_.notify_all();
}

MemoryBudget::Alone::Alone(MemoryBudget& budget) : budget_(budget) {
  std::unique_lock lock(budget_.mutex_);
  budget_.alone_ = true;
  // The caller must not hold a Preparing itself: it would count as preparing without waiting.
  budget_.roomFreed_.wait(lock, [this] { return budget_.open_ || budget_.preparing_ == budget_.waiting_; });
}

MemoryBudget::Alone::~Alone() {
  {
    const std::lock_guard lock(budget_.mutex_);
    budget_.alone_ = false;
  }
  budget_.roomFreed_.notify_all();
}

void MemoryBudget::FinishedBelow(std::size_t item) {
  {
    const std::lock_guard lock(mutex_);
    oldest_ = item;
    if (waiting_ == 0) return;
  }
  roomFreed_.notify_all();
}

void MemoryBudget::Open() {
  {
    const std::lock_guard lock(mutex_);
    open_ = true;
  }
  roomFreed_.notify_all();
}

std::uint64_t MemoryBudget::PeakHeld() const {
  const std::lock_guard lock(mutex_);
  return peak_;
}

std::size_t MemoryBudget::Waiting() const {
  const std::lock_guard lock(mutex_);
  return waiting_;
}

}  // namespace morvex

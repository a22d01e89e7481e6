#pragma once

#include <cstdint>

namespace morvex {

// What one piece of work tells before it takes more memory, so that work on
// other threads can be held back until there is room for it.
class MemoryClaim {
 public:
  MemoryClaim() = default;
  MemoryClaim(const MemoryClaim&) = delete;
  MemoryClaim& operator=(const MemoryClaim&) = delete;
  virtual ~MemoryClaim() = default;

  // Returns once the work may hold `bytes` in all; a claim never shrinks here.
  virtual void RaiseTo(std::uint64_t bytes) = 0;
};

}  // namespace morvex

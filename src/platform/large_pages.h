#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace morvex {

// Blocks of this size and more are placed on whole 2 MiB boundaries and offered
// to the system for huge pages: a 16 MiB table then costs a few page faults
// instead of thousands, and reads scattered over it miss the TLB far less.
constexpr std::size_t kLargeBlockSize = std::size_t{2} << 20;

// Smaller blocks come from the ordinary heap. Null when memory is short.
void* AllocateBlock(std::size_t bytes);
// `bytes` as given to AllocateBlock.
void FreeBlock(void* block, std::size_t bytes);

// For the big buffers of a run, the colour table and the image pixels. resize()
// leaves new elements uninitialised, since every user fills what it resizes:
// zeroing 16 MiB first would double the cost of loading a table.
template <typename T>
class LargePageAllocator {
 public:
  using value_type = T;

  LargePageAllocator() = default;
  template <typename U>
  LargePageAllocator(const LargePageAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    void* block = AllocateBlock(count * sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, std::size_t count) noexcept { FreeBlock(block, count * sizeof(T)); }

  template <typename U>
  void construct(U* where) noexcept {
    ::new (static_cast<void*>(where)) U;
  }
  template <typename U, typename... Arguments>
  void construct(U* where, Arguments&&... arguments) {
    ::new (static_cast<void*>(where)) U(std::forward<Arguments>(arguments)...);
  }

  template <typename U>
  bool operator==(const LargePageAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace morvex

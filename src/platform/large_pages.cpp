/*
 * Splits allocation by size between the heap and mapped blocks; FreeBlock repeats the same test
 * and rounding to find the matching release.
 */
#include "platform/large_pages.h"

#include <cstdint>

#include "platform/block_mapping.h"

namespace morvex {
namespace {

// The mask works because the block size is a power of two: 3 MiB becomes 4 MiB.
std::size_t WholeBlocks(std::size_t bytes) { return (bytes + kLargeBlockSize - 1) & ~(kLargeBlockSize - 1); }

}  // namespace

void* AllocateBlock(std::size_t bytes) {
  if (bytes < kLargeBlockSize) return ::operator new(bytes, std::nothrow);
  // Near SIZE_MAX the rounding wraps to a smaller value, which the next test catches.
  const std::size_t length = WholeBlocks(bytes);
  // The systems reserve one block more to find a boundary.
  if (length < bytes || length > SIZE_MAX - kLargeBlockSize) return nullptr;
  return MapBlocks(length);
}

void FreeBlock(void* block, std::size_t bytes) {
  if (block == nullptr) return;
  if (bytes < kLargeBlockSize) {
    ::operator delete(block);
    return;
  }
  UnmapBlocks(block, WholeBlocks(bytes));
}

}  // namespace morvex

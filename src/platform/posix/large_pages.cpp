#include "platform/large_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace morvex {
namespace {

std::size_t WholeBlocks(std::size_t bytes) { return (bytes + kLargeBlockSize - 1) & ~(kLargeBlockSize - 1); }

}  // namespace

void* AllocateBlock(std::size_t bytes) {
  if (bytes < kLargeBlockSize) return ::operator new(bytes, std::nothrow);
  const std::size_t length = WholeBlocks(bytes);
  if (length < bytes || length > SIZE_MAX - kLargeBlockSize) return nullptr;
  // One block more than needed, so that the start can move to a boundary; the
  // unused ends go back at once.
  void* mapped = ::mmap(nullptr, length + kLargeBlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kLargeBlockSize - 1) & ~std::uintptr_t{kLargeBlockSize - 1};
  const std::uintptr_t end = start + length + kLargeBlockSize;
  if (aligned > start) ::munmap(mapped, aligned - start);
  if (end > aligned + length) ::munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
  void* block = reinterpret_cast<void*>(aligned);
#if defined(MADV_HUGEPAGE)
  // Only advice: where huge pages are off or short, ordinary pages serve.
  ::madvise(block, length, MADV_HUGEPAGE);
#endif
  return block;
}

void FreeBlock(void* block, std::size_t bytes) {
  if (block == nullptr) return;
  if (bytes < kLargeBlockSize) {
    ::operator delete(block);
    return;
  }
  ::munmap(block, WholeBlocks(bytes));
}

}  // namespace morvex

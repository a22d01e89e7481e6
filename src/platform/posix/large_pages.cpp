#include "platform/block_mapping.h"

#include <sys/mman.h>

#include <cstdint>

#include "platform/large_pages.h"

namespace morvex {

void* MapBlocks(std::size_t length) {
  // One block more than needed, so that the start can move to a boundary; the
  // unused ends go back at once.
  void* mapped = ::mmap(nullptr, length + kLargeBlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kLargeBlockSize - 1) & ~std::uintptr_t{kLargeBlockSize - 1};
  const std::uintptr_t end = start + length + kLargeBlockSize;
  if (aligned > start) ::munmap(mapped, aligned - start);
  if (end > aligned + length) ::munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
  void* blocks = reinterpret_cast<void*>(aligned);
#if defined(MADV_HUGEPAGE)
  // Only advice: where huge pages are off or short, ordinary pages serve.
  ::madvise(blocks, length, MADV_HUGEPAGE);
#endif
  return blocks;
}

void UnmapBlocks(void* blocks, std::size_t length) { ::munmap(blocks, length); }

}  // namespace morvex

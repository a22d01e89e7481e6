#include "platform/block_mapping.h"

#include <windows.h>

#include <cstdint>

#include "platform/large_pages.h"

namespace morvex {
namespace {

// Another thread may take the address between the probe and the allocation, so
// a few tries are made before the memory counts as short.
constexpr int kAlignedTries = 8;

}  // namespace

// Large pages proper need a privilege that ordinary users lack, so blocks are
// plain committed memory, placed on a boundary so that they stay ready for them.
void* MapBlocks(std::size_t length) {
  for (int attempt = 0; attempt < kAlignedTries; ++attempt) {
    void* probe = ::VirtualAlloc(nullptr, length + kLargeBlockSize, MEM_RESERVE, PAGE_NOACCESS);
    if (probe == nullptr) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(probe);
    const std::uintptr_t aligned = (start + kLargeBlockSize - 1) & ~std::uintptr_t{kLargeBlockSize - 1};
    ::VirtualFree(probe, 0, MEM_RELEASE);
    void* blocks = ::VirtualAlloc(reinterpret_cast<void*>(aligned), length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (blocks != nullptr) return blocks;
  }
  return nullptr;
}

void UnmapBlocks(void* blocks, std::size_t) { ::VirtualFree(blocks, 0, MEM_RELEASE); }

}  // namespace morvex

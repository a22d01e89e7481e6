#include "platform/large_pages.h"

#include <windows.h>

#include <cstdint>

namespace morvex {
namespace {

std::size_t WholeBlocks(std::size_t bytes) { return (bytes + kLargeBlockSize - 1) & ~(kLargeBlockSize - 1); }

// Another thread may take the address between the probe and the allocation, so
// a few tries are made before taking whatever address the system gives.
constexpr int kAlignedTries = 8;

}  // namespace

// Large pages proper need a privilege that ordinary users lack, so blocks are
// plain committed memory, placed on a boundary so that they stay ready for them.
void* AllocateBlock(std::size_t bytes) {
  if (bytes < kLargeBlockSize) return ::operator new(bytes, std::nothrow);
  const std::size_t length = WholeBlocks(bytes);
  if (length < bytes || length > SIZE_MAX - kLargeBlockSize) return nullptr;
  for (int attempt = 0; attempt < kAlignedTries; ++attempt) {
    void* probe = ::VirtualAlloc(nullptr, length + kLargeBlockSize, MEM_RESERVE, PAGE_NOACCESS);
    if (probe == nullptr) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(probe);
    const std::uintptr_t aligned = (start + kLargeBlockSize - 1) & ~std::uintptr_t{kLargeBlockSize - 1};
    ::VirtualFree(probe, 0, MEM_RELEASE);
    void* block = ::VirtualAlloc(reinterpret_cast<void*>(aligned), length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (block != nullptr) return block;
  }
  return nullptr;
}

void FreeBlock(void* block, std::size_t bytes) {
  if (block == nullptr) return;
  if (bytes < kLargeBlockSize) {
    ::operator delete(block);
    return;
  }
  ::VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace morvex

#pragma once

#include <cstddef>

namespace morvex {

// What each system provides for AllocateBlock and FreeBlock: `length` bytes, a
// whole number of large blocks, starting on a large-block boundary; null when
// memory is short.
void* MapBlocks(std::size_t length);
// `length` as given to MapBlocks.
void UnmapBlocks(void* blocks, std::size_t length);

}  // namespace morvex

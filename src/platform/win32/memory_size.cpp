/*
 * Reports total physical memory in bytes, 0 on failure.
 */
#include "platform/memory_size.h"

#include <windows.h>

namespace morvex {

std::uint64_t UsableMemory() {
  MEMORYSTATUSEX status{};
  // The call fails unless the size is set first.
  status.dwLength = sizeof status;
  if (::GlobalMemoryStatusEx(&status) == 0) return 0;
  return status.ullTotalPhys;
}

}  // namespace morvex

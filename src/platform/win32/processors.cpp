/*
 * Counts the set bits of the affinity mask, else the hardware threads.
 */
#include "platform/processors.h"

#include <windows.h>

#include <algorithm>
#include <bit>
#include <thread>

namespace morvex {

unsigned UsableProcessors() {
  DWORD_PTR process = 0, system = 0;
  unsigned processors = std::thread::hardware_concurrency();
  // The mask comes back as 0 when the process has threads in several processor groups.
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) != 0 && process != 0) {
    processors = static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
  }
  return std::max(processors, 1U);
}

}  // namespace morvex

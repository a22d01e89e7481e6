#pragma once

#include <cstdint>

namespace morvex {

// The memory this process may use: the machine's physical memory and, on
// Linux, no more than its control group's memory limit (as containers set one)
// or its caps on address space and data (RLIMIT_AS, RLIMIT_DATA). 0 when the
// system does not tell.
std::uint64_t UsableMemory();

}  // namespace morvex

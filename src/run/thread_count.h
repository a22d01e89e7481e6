#pragma once

#include <string_view>

namespace morvex {

// More workers than this add memory and little speed: decoding then waits on memory.
constexpr unsigned kMaxThreads = 16;

// The number of conversion threads: `setting` (the MORVEX_THREADS text) when it
// is a whole number from 1 up, else one per processor the process may use; at
// most kMaxThreads. 1 means the conversions run on the main thread alone.
unsigned ThreadCount(std::string_view setting, unsigned usableProcessors);

}  // namespace morvex

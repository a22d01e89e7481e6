/*
 * Parses the setting strictly, falls back to the processor count, and clamps whichever is taken.
 */
#include "run/thread_count.h"

#include <algorithm>
#include <charconv>

namespace morvex {

unsigned ThreadCount(std::string_view setting, unsigned usableProcessors) {
  unsigned count = 0;
  const char* end = setting.data() + setting.size();
  const auto [stop, error] = std::from_chars(setting.data(), end, count);
  // "8x" parses as 8 but stops early, so it is refused.
  if (setting.empty() || error != std::errc() || stop != end || count == 0) count = usableProcessors;
  return std::clamp(count, 1u, kMaxThreads);
}

}  // namespace morvex

#pragma once

#include <optional>
#include <string_view>

namespace morvex {

// The processors this process may use: those its affinity allows and, on Linux,
// no more than its control group's CPU limit (as containers set one); at least 1.
unsigned UsableProcessors();

// The processors a CPU limit allows, given as "quota period" (a cgroup's
// cpu.max, or its older cpu.cfs_quota_us and cpu.cfs_period_us joined by a
// space): the quota over the period, rounded up. None for "max", a negative
// quota (no limit) or a text that is no limit at all.
std::optional<unsigned> ProcessorsOfCpuLimit(std::string_view text);

}  // namespace morvex

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace morvex {

// The processors a CPU limit allows, given as "quota period" (a cgroup's
// cpu.max, or its older cpu.cfs_quota_us and cpu.cfs_period_us joined by a
// space): the quota over the period, rounded up. None for "max", a negative
// quota (no limit) or a text that is no limit at all.
std::optional<unsigned> ProcessorsOfCpuLimit(std::string_view text);

// The bytes a memory limit allows, given as a cgroup's memory.max (or its older
// memory.limit_in_bytes) holds it: a whole number, around it only blanks. None
// for "max" or a text that is no limit at all.
std::optional<std::uint64_t> BytesOfMemoryLimit(std::string_view text);

}  // namespace morvex

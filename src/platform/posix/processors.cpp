#include "platform/processors.h"

#include <sched.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>

#include "platform/control_group_limits.h"
#include "platform/posix/control_group.h"

namespace morvex {
namespace {

// The least CPU limit of the process's group and those above it.
std::optional<unsigned> ControlGroupLimit() {
  std::optional<unsigned> least;
  const auto take = [&least](std::optional<unsigned> limit) {
    if (limit && (!least || *limit < *least)) least = limit;
  };
  for (const std::string& text : ControlGroupTexts("cpu.max")) take(ProcessorsOfCpuLimit(text));
  // The older hierarchy keeps its limit in two files.
  const std::string quota = FileText("/sys/fs/cgroup/cpu/cpu.cfs_quota_us");
  const std::string period = FileText("/sys/fs/cgroup/cpu/cpu.cfs_period_us");
  take(ProcessorsOfCpuLimit(quota + " " + period));
  return least;
}

}  // namespace

unsigned UsableProcessors() {
  unsigned processors = std::thread::hardware_concurrency();
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) processors = static_cast<unsigned>(CPU_COUNT(&allowed));
  if (const std::optional<unsigned> limit = ControlGroupLimit()) processors = std::min(processors, *limit);
  return std::max(processors, 1U);
}

}  // namespace morvex

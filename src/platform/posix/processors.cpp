#include "platform/processors.h"

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace morvex {
namespace {

std::string FileText(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The process's own control group of the unified hierarchy ("0::/path"), and
// the limits of it and of every group above it, of which the least holds.
std::optional<unsigned> ControlGroupLimit() {
  std::istringstream groups(FileText("/proc/self/cgroup"));
  std::optional<unsigned> least;
  const auto take = [&least](std::optional<unsigned> limit) {
    if (limit && (!least || *limit < *least)) least = limit;
  };
  for (std::string line; std::getline(groups, line);) {
    if (line.starts_with("0::")) {
      std::string group = line.substr(3);
      for (;;) {
        take(ProcessorsOfCpuLimit(FileText("/sys/fs/cgroup" + group + "/cpu.max")));
        const std::size_t slash = group.rfind('/');
        if (slash == std::string::npos || group == "/") break;
        group.resize(slash == 0 ? 1 : slash);
      }
    }
  }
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

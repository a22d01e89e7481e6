#include "platform/memory_size.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "platform/control_group_limits.h"
#include "platform/posix/control_group.h"

namespace morvex {

std::uint64_t UsableMemory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  std::uint64_t bytes = pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) : 0;
  const auto take = [&bytes](const std::string& text) {
    if (const auto limit = BytesOfMemoryLimit(text)) bytes = bytes == 0 ? *limit : std::min(bytes, *limit);
  };
  for (const std::string& text : ControlGroupTexts("memory.max")) take(text);
  // The older hierarchy's "no limit" is a number near 2^63, which leaves the
  // machine's memory as it is.
  take(FileText("/sys/fs/cgroup/memory/memory.limit_in_bytes"));
  // A cap on the address space or the data of the process (as batch systems
  // and `ulimit -v` set it) refuses memory as surely as a full machine does.
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
      const auto cap = static_cast<std::uint64_t>(limit.rlim_cur);
      bytes = bytes == 0 ? cap : std::min(bytes, cap);
    }
  }
  return bytes;
}

}  // namespace morvex

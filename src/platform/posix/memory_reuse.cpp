#include "platform/memory_reuse.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc
#include <initializer_list>
#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/resource.h>
#endif

namespace morvex {

void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
  // Blocks up to 32 MiB come from the heap, and up to 64 MiB of freed heap stays.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  // Each thread's first block would reserve an arena of 64 MiB of address
  // space: under a cap on address space or data, a few threads would take
  // what the images need. One arena then serves them all.
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) mallopt(M_ARENA_MAX, 1);
  }
#endif
}

}  // namespace morvex

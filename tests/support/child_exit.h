#pragma once

#include <unistd.h>

#if defined(MORVEX_COVERAGE)
extern "C" void __gcov_dump();
#endif

namespace morvex::testing {

// Ends a forked child of a test. _exit runs no exit handlers, so in a coverage
// build the child's counts are written first: the code it ran counts too.
[[noreturn]] inline void ExitChild(int status) {
#if defined(MORVEX_COVERAGE)
  __gcov_dump();
#endif
  ::_exit(status);
}

}  // namespace morvex::testing

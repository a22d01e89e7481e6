#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace morvex {

// The services a run uses; the program passes the real ones, tests their own.
struct Platform {
  Console& console;
  FileSystem& files;
  Clock& clock;
  unsigned threads = 1;            // for the conversions; 1 converts on the calling thread alone
  std::uint64_t usableMemory = 0;  // what the process may use (UsableMemory); 0 when not told
};

}  // namespace morvex

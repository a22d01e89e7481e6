#pragma once

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace morvex {

// The services a run uses; the program passes the real ones, tests their own.
struct Platform {
  Console& console;
  FileSystem& files;
  Clock& clock;
  unsigned threads = 1;  // for the conversions; 1 converts on the calling thread alone
};

}  // namespace morvex

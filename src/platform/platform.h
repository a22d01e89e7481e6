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
};

}  // namespace morvex

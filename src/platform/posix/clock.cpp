/*
 * Joins the monotonic clock's seconds and nanoseconds into one double, untouched by wall-clock
 * changes.
 */
#include <time.h>

#include "platform/clock.h"

namespace morvex {

double MonotonicClock::Seconds() {
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace morvex

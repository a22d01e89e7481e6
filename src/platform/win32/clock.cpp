#include "platform/clock.h"

#include <windows.h>

namespace morvex {

double MonotonicClock::Seconds() {
  // Every system this runs on has the performance counter; it cannot fail there.
  LARGE_INTEGER frequency{};
  LARGE_INTEGER now{};
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace morvex

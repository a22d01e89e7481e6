#pragma once

#include <string>

namespace morvex {

// A duration as the run's report shows it: whole seconds (halves to the even
// neighbour, sign dropped), with days, hours and minutes where they are not
// zero: "1D 1h 1m 1s", "1h 0s", "0s".
std::string FormatElapsedTime(double seconds);

}  // namespace morvex

/*
 * Checks a table of second counts against their text: halves round to the even second, a minus
 * sign is dropped, NaN counts as zero and huge values stop at 4294967295.
 */
#include "run/elapsed_time.h"

#include <gtest/gtest.h>

#include <limits>

namespace morvex {
namespace {

TEST(FormatElapsedTime, ShowsWholeSecondsWithTheLargerUnitsThatAreNotZero) {
  // Rounding comes before the split into units: 59.6 becomes 60 and so gives "1m 0s".
  struct Case {
    double seconds;
    const char* text;
  } cases[] = {
      {0, "0s"},
      {0.5, "0s"},
      {1.5, "2s"},
      {2.5, "2s"},
      {3.5, "4s"},
      {59.6, "1m 0s"},
      {65.4, "1m 5s"},
      {3600, "1h 0s"},
      {3600 + 2 * 60 + 5, "1h 2m 5s"},
      {86400, "1D 0s"},
      {86400 + 3600 + 60 + 1, "1D 1h 1m 1s"},
      {3 * 86400 + 5, "3D 5s"},
      {-3.2, "3s"},
      {4294967295.0, "49710D 6h 28m 15s"},
      {1e300, "49710D 6h 28m 15s"},
      {std::numeric_limits<double>::quiet_NaN(), "0s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(FormatElapsedTime(c.seconds), c.text);
  }
}

}  // namespace
}  // namespace morvex

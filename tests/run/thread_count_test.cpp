/*
 * Checks ThreadCount against one table: a whole number from 1 up is taken even above the hardware
 * count, capped at kMaxThreads, while zero, signs, spaces, trailing letters or a number too large
 * fall back to the processor count, held between 1 and 16.
 */
#include "run/thread_count.h"

#include <gtest/gtest.h>

namespace morvex {
namespace {

TEST(ThreadCount, TakesAWholeNumberAndOtherwiseOnePerUsableProcessorUpTo16) {
  struct Case {
    const char* setting;
    unsigned hardware;
    unsigned threads;
  } cases[] = {
      {"", 8, 8},  {"1", 8, 1},  {"3", 8, 3},  {"12", 4, 12}, {"40", 8, kMaxThreads}, {"", 64, 16},          {"", 0, 1},
      {"0", 6, 6}, {"-2", 6, 6}, {"2x", 6, 6}, {" 2", 6, 6},  {"two", 6, 6},          {"99999999999", 6, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    EXPECT_EQ(ThreadCount(c.setting, c.hardware), c.threads);
  }
}

}  // namespace
}  // namespace morvex

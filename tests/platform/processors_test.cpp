#include "platform/processors.h"

#include <gtest/gtest.h>

namespace morvex {
namespace {

TEST(ProcessorsOfCpuLimit, RoundsTheQuotaOverThePeriodUp) {
  struct Case {
    const char* text;
    std::optional<unsigned> processors;
  } cases[] = {
      {"200000 100000\n", 2u},
      {"150000 100000", 2u},
      {"50000 100000", 1u},
      {"1 100000", 1u},
      {"max 100000\n", std::nullopt},  // no limit
      {"-1 100000", std::nullopt},     // the older files' "no limit"
      {"0 100000", std::nullopt},
      {"100000 0", std::nullopt},
      {"", std::nullopt},
      {"100000", std::nullopt},
      {"1e5 100000", std::nullopt},
      {"200000 100000 7", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ProcessorsOfCpuLimit(c.text), c.processors);
  }
}

TEST(UsableProcessors, IsAtLeastOne) { EXPECT_GE(UsableProcessors(), 1u); }

}  // namespace
}  // namespace morvex

/*
 * Checks the two parsers that turn the text of control group limits into a processor count and a
 * byte count. Both give no value for text they cannot read whole.
 */
#include "platform/control_group_limits.h"

#include <gtest/gtest.h>

namespace morvex {
namespace {

// 150000 over 100000 is 1.5 and gives 2; 1 over 100000 still gives 1, so a real quota never yields
// zero processors.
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

// The huge "no limit" figure still fits 64 bits and comes back as a plain number, so callers must
// expect it; the 23-digit one does not fit and gives no value.
TEST(BytesOfMemoryLimit, ReadsOneWholeNumber) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> bytes;
  } cases[] = {
      {"536870912\n", 536870912u}, {"9223372036854771712\n", 9223372036854771712u},  // the older files' "no limit"
      {"max\n", std::nullopt},     {"", std::nullopt},
      {"-1", std::nullopt},        {"512M", std::nullopt},
      {"1 2", std::nullopt},       {"99999999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(BytesOfMemoryLimit(c.text), c.bytes);
  }
}

}  // namespace
}  // namespace morvex

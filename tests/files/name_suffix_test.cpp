/*
 * Checks that EndsWithCaseBlind compares only the tail of a name, ignoring case.
 */
#include "files/name_suffix.h"

#include <gtest/gtest.h>

namespace morvex {
namespace {

TEST(EndsWithCaseBlind, ComparesTheTailWithoutRegardToCase) {
  struct Case {
    const char* name;
    const char* suffix;
    bool expected;
  };
  // A name shorter than the suffix never matches, as "act" against ".act", while an empty suffix
  // matches any name.
  const Case cases[] = {
      {"q2.act", ".act", true},  {"Q2.ACT", ".act", true}, {"q2.Act", ".ACT", true},
      {".act", ".act", true},    {"act", ".act", false},   {"q2.act.bak", ".act", false},
      {"q2_act", ".act", false}, {"", ".act", false},      {"anything", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.suffix);
    EXPECT_EQ(EndsWithCaseBlind(c.name, c.suffix), c.expected);
  }
}

}  // namespace
}  // namespace morvex

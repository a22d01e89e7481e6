/*
 * Checks MatchesWildcard on pairs of pattern and name: "?" takes exactly one character, "*" any
 * run, case counts, and a final ".*" also fits a name without a dot, so "+1water.*" matches
 * "+1water" but not "+1waterfall.tga".
 */
#include <gtest/gtest.h>

#include "platform/file_system.h"

namespace morvex {
namespace {

TEST(MatchesWildcard, FollowsTheListingRules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.*", "wall.tga", true},
      {"*.*", "readme", true},
      {"*", ".hidden", true},
      {"+1water.*", "+1water.tga", true},
      {"+1water.*", "+1water", true},
      {"+1water.*", "+1waterfall.tga", false},
      {"+1water.*", "+1Water.tga", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"*x*y", "axbxcy", true},
      {"*.tga", "a.tga.bak", false},
      {"", "", true},
      {"", "a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
    EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches);
  }
}

}  // namespace
}  // namespace morvex

/*
 * Checks the banner's exact text on an 80-column terminal and in a 40-column log, where the first
 * rule must also end in a line break and a line wider than the console gets no indent.
 */
#include "run/banner.h"

#include <gtest/gtest.h>

#include "support/test_console.h"

namespace morvex {
namespace {

using testing::TestConsole;

TEST(PrintBanner, CentresItsLinesBetweenTwoRules) {
  TestConsole console(true, 80);
  PrintBanner(console);
  const std::string rule(80, '-');
  // Each indent is half the free width: (80 - 10) / 2 = 35 for the title and (80 - 46) / 2 = 17
  // below it.
  EXPECT_EQ(console.text, rule + std::string(35, ' ') + "MORVEX 1.0\n" + std::string(17, ' ') +
                              "Quake II wall textures from true-colour images\n" +
                              " One hundred bucks to whoever recognize the layout I'm shamelessly ripping off.\n" +
                              rule + "\n");
  EXPECT_TRUE(console.colorsSet.empty()) << "the banner keeps the console's colours";
}

TEST(PrintBanner, EndsEveryRuleInALogAndNeverIndentsNegatively) {
  TestConsole console(false, 40);
  PrintBanner(console);
  const auto lines = console.Lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], std::string(40, '-'));
  EXPECT_EQ(lines[1], std::string(15, ' ') + "MORVEX 1.0");
  EXPECT_EQ(lines[3], "One hundred bucks to whoever recognize the layout I'm shamelessly ripping off.");
  EXPECT_EQ(lines[4], std::string(40, '-'));
}

}  // namespace
}  // namespace morvex

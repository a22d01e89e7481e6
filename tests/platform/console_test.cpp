#include "platform/console.h"

#include <gtest/gtest.h>

#include "support/test_console.h"

namespace morvex {
namespace {

using testing::TestConsole;

TEST(Console, TracksTheColumnAndMovesRightWithSpaces) {
  TestConsole console;
  console.Write("abc");
  EXPECT_EQ(console.Column(), 3);
  console.MoveToColumn(6);
  EXPECT_EQ(console.text, "abc   ");
  console.Write("defgh");
  console.MoveToColumn(6);  // past it: the next line's column
  EXPECT_EQ(console.text, "abc   defgh\n      ");
  console.EndLine();
  EXPECT_EQ(console.Column(), 0);
}

TEST(Console, RuleFillsTheLineOnATerminalAndEndsItInALog) {
  TestConsole terminal(true, 10);
  terminal.WriteRule(false);
  terminal.WriteRule(true);
  EXPECT_EQ(terminal.text, "--------------------\n");
  EXPECT_EQ(terminal.Column(), 0);

  TestConsole log(false, 10);
  log.WriteRule(false);
  log.WriteRule(true);
  EXPECT_EQ(log.text, "----------\n----------\n");
}

TEST(Console, WipeReturnsAndBlanksOnATerminalAndEndsTheLineInALog) {
  TestConsole terminal(true);
  terminal.Write("question");
  terminal.WipeFromColumn(0, 9);
  EXPECT_EQ(terminal.text, "question\r         \r");
  EXPECT_EQ(terminal.Column(), 0);

  TestConsole indented(true);
  indented.Write("ab");
  indented.Write("q");
  indented.WipeFromColumn(2, 2);
  EXPECT_EQ(indented.text, "abq\r\x1b[2C  \r\x1b[2C");
  EXPECT_EQ(indented.Column(), 2);

  TestConsole log;
  log.Write("question");
  log.WipeFromColumn(0, 9);
  EXPECT_EQ(log.text, "question\n");
}

}  // namespace
}  // namespace morvex

#include "platform/console.h"

#include <gtest/gtest.h>

#include "support/test_console.h"

namespace morvex {
namespace {

using testing::TestConsole;

TEST(PrintableName, EscapesControlBytesOnly) {
  struct Case {
    std::string name;
    std::string shown;
  } cases[] = {
      {"e1u1/floor1_1.wal", "e1u1/floor1_1.wal"},
      {"a\x1b[2Jb", "a\\x1b[2Jb"},
      {"title\x1b]0;x\x07", "title\\x1b]0;x\\x07"},
      {"line\nbreak\r", "line\\x0abreak\\x0d"},
      {std::string("nul\0tab\t\x7f", 9), "nul\\x00tab\\x09\\x7f"},
      // Space, a backslash, the last printable ASCII byte and UTF-8 stay as they are.
      {" \\~ caf\xc3\xa9", " \\~ caf\xc3\xa9"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(PrintableName(c.name), c.shown);
  }
}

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

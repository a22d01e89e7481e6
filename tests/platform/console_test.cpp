#include "platform/console.h"

#include <gtest/gtest.h>

#include "platform/console_layout.h"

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

TEST(WrappedTextStart, CountsBackOverEveryRowTheTextTook) {
  struct Case {
    CellPosition end;
    int cells;
    int width;
    CellPosition start;
  } const cases[] = {
      {{5, 12}, 8, 80, {5, 4}},     // on one row
      {{6, 10}, 30, 80, {5, 60}},   // wrapped onto a second row
      {{7, 0}, 160, 80, {5, 0}},    // filled two rows: the cursor moved on to the third
      {{9, 3}, 163, 40, {5, 0}},    // over five rows of a narrow window
      {{4, 7}, 0, 80, {4, 7}},      // nothing written
      {{1, 5}, 300, 80, {0, 0}},    // began in rows scrolled out of the buffer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cells);
    EXPECT_EQ(WrappedTextStart(c.end, c.cells, c.width), c.start);
  }
}

TEST(ForegroundAttributes, SetsTheColourAndKeepsTheBackground) {
  struct Case {
    int original;
    int color;
    int attributes;
  } const cases[] = {
      {0x07, kColorWhite, 0x0F},
      {0x07, kColorDarkGrey, 0x08},
      {0x1F, kColorLightGrey, 0x17},   // white on blue keeps its blue
      {0x8070, 12, 0x807C},            // and the bits above the colours
      {0x00, 0x1A, 0x0A},              // only the foreground's four bits are taken
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.original);
    EXPECT_EQ(ForegroundAttributes(c.original, c.color), c.attributes);
  }
}

}  // namespace
}  // namespace morvex

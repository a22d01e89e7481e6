#include "platform/console.h"

#include <gtest/gtest.h>

#include "platform/console_layout.h"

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
      // C1 controls: CSI 2 J as UTF-8 and as a raw byte, the ends of the range.
      {"a\xc2\x9b"
       "2Jb",
       "a\\xc2\\x9b2Jb"},
      {"a\x9b"
       "2Jb",
       "a\\x9b2Jb"},
      {"\xc2\x80\xc2\x9f\x80\x9f", "\\xc2\\x80\\xc2\\x9f\\x80\\x9f"},
      // Just outside the range: U+00A0, U+00BF, a lone 0xA0 byte (Latin-1).
      {"\xc2\xa0\xc2\xbf\xa0", "\xc2\xa0\xc2\xbf\xa0"},
      // Continuation bytes 0x80 to 0x9F inside characters stay: U+0100, the euro
      // sign, U+26DB, U+1F600.
      {"\xc4\x80 \xe2\x82\xac \xe2\x9b\x9b \xf0\x9f\x98\x80", "\xc4\x80 \xe2\x82\xac \xe2\x9b\x9b \xf0\x9f\x98\x80"},
      // In broken characters the bytes 0x80 to 0x9F are escaped and the rest kept:
      // a cut sequence, overlong forms of NUL and of U+009B, a surrogate, a form
      // below U+10000, a lead byte at the end.
      {"\xe2\x9b"
       "2J",
       "\xe2\\x9b2J"},
      {"\xc0\x80", "\xc0\\x80"},
      {"\xe0\x82\x9b", "\xe0\\x82\\x9b"},
      {"\xed\xa0\x80", "\xed\xa0\\x80"},
      {"\xf0\x8f\x80\x80", "\xf0\\x8f\\x80\\x80"},
      {"end\xc2", "end\xc2"},
      // The bidirectional controls, the ends of both ranges (U+202E would show
      // "gnp.txt" reversed), and their neighbours U+2029, U+202F, U+2065, U+206A.
      {"\xe2\x80\xaegnp.txt", "\\xe2\\x80\\xaegnp.txt"},
      {"\xe2\x80\xaa\xe2\x81\xa6\xe2\x81\xa9", "\\xe2\\x80\\xaa\\xe2\\x81\\xa6\\xe2\\x81\\xa9"},
      {"\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa", "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(PrintableName(c.name), c.shown);
  }
}

// A line and its end reach the output in one write, so that nothing another
// program writes to the same terminal or log can land between them.
TEST(Console, WritesALineAndItsEndInOnePiece) {
  for (const std::string text : {"Writing a/b.wal...", "", "two\nrows"}) {
    SCOPED_TRACE(text);
    TestConsole console;
    console.Write("x");
    console.WriteLine(text);
    EXPECT_EQ(console.emits, 2);
    EXPECT_EQ(console.text, "x" + text + "\n");
    EXPECT_EQ(console.Column(), 0);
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

  TestConsole utf8;
  utf8.utf8 = true;
  utf8.Write("caf\xc3\xa9 \xe2\x94\x80");
  EXPECT_EQ(utf8.Column(), 6) << "a character is one column, however many bytes it has";
  TestConsole bytes;
  bytes.Write("caf\xc3\xa9");
  EXPECT_EQ(bytes.Column(), 5);
}

TEST(Console, CountsAWideCharacterAsTwoCellsWhereverTheWriteSplitsIt) {
  TestConsole console;
  console.utf8 = true;
  console.Write("ab\n\xe6\x9c\xa8");  // a line end, then 木
  EXPECT_EQ(console.Column(), 2);
  console.Write(" \xe6\x9c");
  console.Write("\xa8");
  EXPECT_EQ(console.Column(), 4) << "a character split between writes is counted once";
}

TEST(TextCells, GivesTwoCellsToEastAsianWideCharactersOnly) {
  const struct {
    const char* name;
    std::string text;
    int cells;
  } cases[] = {
      {"ASCII", "floor1_3", 8},
      {"Latin with accents", "m\xc3\xbcr caf\xc3\xa9", 8},
      {"box drawing", "\xe2\x94\x80\xe2\x94\x80", 2},
      {"Cyrillic", "\xd0\xba\xd0\xb8\xd1\x80", 3},
      {"CJK ideographs", "\xe6\x9c\xa8\xe6\x9d\x90", 4},
      {"hiragana and katakana", "\xe3\x81\x82\xe3\x82\xa2", 4},
      {"Hangul syllable", "\xed\x95\x9c", 2},
      {"fullwidth A", "\xef\xbc\xa1", 2},
      {"halfwidth katakana", "\xef\xbd\xb1", 1},
      {"ideographic space", "\xe3\x80\x80", 2},
      {"emoji outside the BMP", "\xf0\x9f\xa7\xb1", 2},
      {"CJK extension B", "\xf0\xa0\x80\x80", 2},
      {"mixed", "\xe6\x9c\xa8 floor \xf0\x9f\xa7\xb1.wal", 15},
      {"invalid bytes, one cell each", "\xff\xfe", 2},
      {"a lone continuation byte", "\x80", 0},
      {"a cut sequence", "\xe6\x9c", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextCells(c.text), c.cells);
  }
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

std::string Repeated(std::string_view text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

TEST(Console, WipeErasesOnATerminalAndEndsTheLineInALog) {
  struct Case {
    bool terminal;
    const char* before;
    std::string written;
    std::vector<std::pair<int, int>> erased;
  } cases[] = {
      {true, "", "question", {{0, 8}}},
      {true, "ab", "q", {{2, 3}}},
      // Wider than the window: the whole run is erased, every row of it.
      {true, "0123456789", std::string(83, 'q'), {{10, 93}}},
      // Twelve wide characters take 24 cells.
      {true, "ab", Repeated("\xe6\x9c\xa8", 12), {{2, 26}}},
      {false, "ab", "question", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + "|" + c.written);
    TestConsole console(c.terminal, 80);
    console.utf8 = true;
    console.Write(c.before);
    const int start = console.Column();
    console.Write(c.written);
    console.WipeFromColumn(start);
    EXPECT_EQ(console.erased, c.erased);
    EXPECT_EQ(console.text, std::string(c.before) + c.written + (c.terminal ? "" : "\n"));
    EXPECT_EQ(console.Column(), c.terminal ? start : 0);
  }
}

TEST(WrappedTextStart, CountsBackOverEveryRowTheTextTook) {
  struct Case {
    CellPosition end;
    int cells;
    int width;
    CellPosition start;
  } const cases[] = {
      {{5, 12}, 8, 80, {5, 4}},    // on one row
      {{6, 10}, 30, 80, {5, 60}},  // wrapped onto a second row
      {{7, 0}, 160, 80, {5, 0}},   // filled two rows: the cursor moved on to the third
      {{9, 3}, 163, 40, {5, 0}},   // over five rows of a narrow window
      {{4, 7}, 0, 80, {4, 7}},     // nothing written
      {{1, 5}, 300, 80, {0, 0}},   // began in rows scrolled out of the buffer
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
      {0x1F, kColorLightGrey, 0x17},  // white on blue keeps its blue
      {0x8070, 12, 0x807C},           // and the bits above the colours
      {0x00, 0x1A, 0x0A},             // only the foreground's four bits are taken
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.original);
    EXPECT_EQ(ForegroundAttributes(c.original, c.color), c.attributes);
  }
}

}  // namespace
}  // namespace morvex

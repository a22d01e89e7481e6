/*
 * Checks how AskChoice turns key presses into a one-based answer number and what it leaves on the
 * console. Each test queues keys on a TestConsole, makes the call, then reads back the recorded
 * text, the erased column ranges and the number of keys read. The keys have to be queued first,
 * because the call goes on reading until a key selects an answer or the input ends. A console
 * built as a terminal has its prompt wiped afterwards, while any other keeps it as a line of text.
 */
#include "files/choice_prompt.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_console.h"

namespace morvex {
namespace {

using testing::TestConsole;

// An empty list of choices stands for Yes/No, so "N" gives 2 there, and a final slash adds no
// further answer.
TEST(AskChoice, SelectsAnAnswerByItsFirstLetterInEitherCase) {
  struct Case {
    const char* choices;
    const char* keys;
    int answer;
  } cases[] = {
      {"Yes/No/Always/Skip all", "y", 1},
      {"Yes/No/Always/Skip all", "Y", 1},
      {"Yes/No/Always/Skip all", "n", 2},
      {"Yes/No/Always/Skip all", "N", 2},
      {"Yes/No/Always/Skip all", "a", 3},
      {"Yes/No/Always/Skip all", "A", 3},
      {"Yes/No/Always/Skip all", "s", 4},
      {"Yes/No/Always/Skip all", "S", 4},
      {"", "y", 1},
      {"", "N", 2},
      {"Yes/No/", "n", 2},
      {"yes/no", "Y", 1},
      // The earlier of two answers with one first letter always wins.
      {"Save/Skip/Cancel", "s", 1},
      {"Save/Skip/Cancel", "S", 1},
      {"Save/Skip/Cancel", "c", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.choices) + " / " + c.keys);
    TestConsole console;
    console.PressKeys(c.keys);
    EXPECT_EQ(AskChoice(console, "Go on", c.choices), c.answer);
    EXPECT_EQ(console.keysRead, 1);
  }
}

TEST(AskChoice, WaitsThroughKeysThatSelectNothing) {
  TestConsole console;
  console.PressKeys("xk\r\n\x1b");
  console.keys.push_back(kKeyNoCharacter);
  console.PressKeys("Z ?a");
  EXPECT_EQ(AskChoice(console, "Q", "Yes/No/Always/Skip all"), 3);
  // Five keys from the first string, the one without a character and four from the last make ten;
  // only the closing "a" selects.
  EXPECT_EQ(console.keysRead, 10);
  EXPECT_EQ(console.text, "Q? [Yes/No/Always/Skip all]\n");
}

TEST(AskChoice, ShowsTheChoicesWithoutTheFinalSlash) {
  struct Case {
    const char* choices;
    const char* shown;
  } cases[] = {{"Yes/No/Always/Skip all", "[Yes/No/Always/Skip all]"},
               {"Yes/No/Always/Skip all/", "[Yes/No/Always/Skip all]"},
               {"", "[Yes/No]"},
               {"Ok", "[Ok]"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choices);
    TestConsole console;
    // The lists with a Yes stop at "y"; "Ok" passes over "y" and "n" and stops at "o".
    console.PressKeys("yno");
    AskChoice(console, "\"a.wal\" already exists, replace", c.choices);
    EXPECT_EQ(console.text, std::string("\"a.wal\" already exists, replace? ") + c.shown + "\n");
  }
}

TEST(AskChoice, WipesWhatItWroteOnATerminal) {
  struct Case {
    const char* before;  // text already on the line
    const char* choices;
    std::size_t shown;  // the prompt's characters
  } cases[] = {
      {"", "Yes/No/Always/Skip all", 1 + 3 + 22 + 1},
      {"", "Yes/No/", 1 + 3 + 6 + 1},
      {"", "", 1 + 3 + 6 + 1},
      {"ab", "Yes/No", 1 + 3 + 6 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + "|" + c.choices);
    TestConsole console(true);
    console.Write(c.before);
    console.PressKeys("y");
    EXPECT_EQ(AskChoice(console, "Q", c.choices), 1);
    const int start = static_cast<int>(std::string(c.before).size());
    // The range runs from the column where the prompt began to the one after its end: with "ab"
    // before it, 2 to 2 + 11 = 13.
    EXPECT_EQ(console.erased, (std::vector<std::pair<int, int>>{{start, start + static_cast<int>(c.shown)}}));
    EXPECT_EQ(console.Column(), start);
  }
}

TEST(AskChoice, ShowsThePromptAgainAfterAStop) {
  struct Case {
    bool terminal;
    std::string text;
  } cases[] = {
      {true, "abQ? [Yes/No]\rQ? [Yes/No]\rQ? [Yes/No]"},
      // Output to a log while the keys come from a terminal.
      {false, "abQ? [Yes/No]\nQ? [Yes/No]\nQ? [Yes/No]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminal ? "terminal" : "log");
    TestConsole console(c.terminal);
    console.Write("ab");
    console.keys.push_back(kKeyResumed);
    console.keys.push_back(kKeyResumed);
    console.PressKeys("n");
    EXPECT_EQ(AskChoice(console, "Q", "Yes/No"), 2);
    EXPECT_EQ(console.text, c.text);
    EXPECT_EQ(console.erased.size(), c.terminal ? 1u : 0u);
    if (c.terminal) {
      // The first prompt began at column 2, but the last one was written from column 0, so the
      // single wipe covers 0 to 11 and leaves "ab" out of account.
      EXPECT_EQ(console.erased.front(), std::make_pair(0, 11));
    }
    EXPECT_EQ(console.Column(), 0);
  }
}

TEST(AskChoice, TakesNoWhenInputEnds) {
  struct Case {
    const char* choices;
    int answer;
  } cases[] = {{"Yes/No/Always/Skip all", 2}, {"", 2}, {"Save/Cancel", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choices);
    TestConsole console;
    console.PressKeys("x");
    // A list without a No has nothing to fall back on, so "Save/Cancel" gives 0.
    EXPECT_EQ(AskChoice(console, "Q", c.choices), c.answer);
    // The "x" is the first read, and the read that finds the input at its end is the second.
    EXPECT_EQ(console.keysRead, 2);
  }
}

}  // namespace
}  // namespace morvex

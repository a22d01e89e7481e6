/*
 * Checks how options get into an OptionTable and how their entries are read back. The standard
 * options are compared with the usage sheet picture, which is cut into lines, words and
 * descriptions. Small tables built with AddSwitchOption, AddValueOption and AddHelpOption then
 * show how names are trimmed, abbreviations derived, value kinds counted and split, and nameless
 * entries reused. The last test looks at the colours WriteOptionSyntax uses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <string_view>
#include <vector>

#include "cmdline/option_handlers.h"
#include "cmdline/option_table.h"
#include "cmdline/program_state.h"
#include "cmdline/standard_options.h"
#include "cmdline/usage_sheet_picture.h"
#include "support/test_console.h"

namespace morvex {
namespace {

using testing::kUsageSheet;
using testing::TestConsole;

// Stands in wherever a value option needs a handler; it is registered and its address compared,
// but it has no effect.
void IgnoreValues(ProgramState&, Console&, const std::vector<std::string>&) {}

// The usage sheet is the tests' one picture of the table: each of its entry
// lines gives an entry's name, value labels and description, in order. What
// the sheet does not show follows from the entry's kind; which bit each switch
// sets and what each handler keeps, command_line_parser_test.cpp tells from
// the options given.
TEST(RegisterOptions, FillsTheEntriesOfTheUsageSheetInOrder) {
  ProgramState state;
  RegisterOptions(state);
  std::vector<std::string_view> lines;
  // Starts behind the "Syntax:" line and stops at the blank line before the footer, which shows as
  // a rest that begins with a line end.
  for (std::string_view rest = kUsageSheet.substr(kUsageSheet.find('\n') + 1); !rest.starts_with('\n');) {
    lines.push_back(rest.substr(0, rest.find('\n')));
    rest.remove_prefix(lines.back().size() + 1);
  }
  const std::vector<OptionSpec>& entries = state.optionTable.entries;
  // Has to hold before the loop, which uses one index for both lists.
  ASSERT_EQ(entries.size(), lines.size());
  std::uint32_t switchBits = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const OptionSpec& entry = entries[i];
    // "   -Name <Label> ...", the description from column 28.
    const std::string_view line = lines[i];
    SCOPED_TRACE(line);
    std::vector<std::string_view> words;
    // Takes the 24 characters between the indent of three and the description at index 27. A space
    // found at position 0 belongs to a run of spaces and adds no word. When no space is left, both
    // min calls hold the cut to the remaining length.
    for (std::string_view syntax = line.substr(3, 24); !syntax.empty();) {
      const size_t end = std::min(syntax.find(' '), syntax.size());
      if (end != 0) words.push_back(syntax.substr(0, end));
      syntax.remove_prefix(std::min(end + 1, syntax.size()));
    }
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(entry.name, words[0]);
    EXPECT_EQ(entry.description, line.substr(27));
    std::vector<std::string> labels;
    for (const ValueKind& kind : SplitValueKinds(entry)) labels.push_back("<" + kind.second + ">");
    EXPECT_EQ(labels, std::vector<std::string>(words.begin() + 1, words.end()));

    // The sheet does not name the kind, so it is worked out: a line with labels is a value option,
    // -Help is the help option, and the rest are switches.
    const OptionKind kind = words.size() > 1        ? OptionKind::kValue
                            : entry.name == "-Help" ? OptionKind::kHelp
                                                    : OptionKind::kSwitch;
    EXPECT_EQ(entry.kind, kind);
    EXPECT_EQ(entry.handler != nullptr, kind == OptionKind::kValue);
    EXPECT_EQ(entry.valueCount, static_cast<std::int32_t>(words.size() - 1));
    EXPECT_EQ(entry.switchTarget, kind == OptionKind::kSwitch ? &state.runOptions.switches : nullptr);
    // Each switch a bit of its own.
    EXPECT_EQ(std::popcount(entry.switchMask), kind == OptionKind::kSwitch ? 1 : 0);
    // switchBits gathers the masks of the earlier entries, so a bit used twice shows up here.
    EXPECT_EQ(switchBits & entry.switchMask, 0u);
    switchBits |= entry.switchMask;
    EXPECT_FALSE(entry.applied);
    // An abbreviation alone selects an option, so two entries with the same one could not be told
    // apart.
    for (size_t j = 0; j < i; ++j) EXPECT_NE(entries[j].abbreviation, entry.abbreviation) << entries[j].name;
  }
}

// Each space left after trimming separates two kinds. The two spaces in "A:x  B:y" therefore
// enclose an empty kind, and the count is 3.
TEST(AddValueOption, CountsItsValueKindsWithoutTheSurroundingSpaces) {
  struct Case {
    const char* kinds;
    std::int32_t valueCount;
    const char* valueKinds;
  } cases[] = {
      {"VAL:Low DIR:Where", 2, "VAL:Low DIR:Where"},
      {" BSP:File ", 1, "BSP:File"},
      {"A:x  B:y", 3, "A:x  B:y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kinds);
    OptionTable table;
    AddValueOption(table, "-Opt", IgnoreValues, c.kinds, "d");
    ASSERT_EQ(table.entries.size(), 1u);
    const OptionSpec& entry = table.entries[0];
    EXPECT_EQ(entry.kind, OptionKind::kValue);
    EXPECT_EQ(entry.handler, &IgnoreValues);
    EXPECT_EQ(entry.valueCount, c.valueCount);
    EXPECT_EQ(entry.valueKinds, c.valueKinds);
  }
}

// The abbreviation is the name without its lower-case letters, then trimmed. Digits and the dash
// stay, so "-Set16" gives "-S16"; "-x Y z" first leaves "- Y " and then "- Y"; "lower" leaves
// nothing.
TEST(AddOptions, TrimTheNameAndDeriveTheAbbreviation) {
  struct Case {
    const char* name;
    const char* stored;
    const char* abbreviation;
  } cases[] = {
      {"-SKip", "-SKip", "-SK"},       {"-Set16", "-Set16", "-S16"}, {"-PALette", "-PALette", "-PAL"},
      {"  -Source ", "-Source", "-S"}, {"-x Y z", "-x Y z", "- Y"},  {"ab Cd", "ab Cd", "C"},
      {"lower", "lower", ""},
  };
  std::uint32_t word = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OptionTable table;
    // The three ways to register must treat the name alike, so the same expectations apply to all
    // the entries.
    AddHelpOption(table, c.name, "");
    AddSwitchOption(table, c.name, &word, 8, "");
    AddValueOption(table, c.name, IgnoreValues, "VAL:x", "");
    for (const OptionSpec& entry : table.entries) {
      EXPECT_EQ(entry.name, c.stored);
      EXPECT_EQ(entry.abbreviation, c.abbreviation);
      EXPECT_EQ(entry.description, "");
    }
  }
}

TEST(AddOptions, ReuseANamelessLastEntryAfresh) {
  std::uint32_t word = 0;
  OptionTable table;
  AddSwitchOption(table, "-First", &word, 1, "one");
  // The name is empty once trimmed. The entry still counts in the size, but its slot is free for
  // the next registration.
  AddValueOption(table, "  ", IgnoreValues, "VAL:x", "stale");
  ASSERT_EQ(table.entries.size(), 2u);

  // The next registration takes the nameless slot; nothing of it may remain, or
  // its handler would turn this switch into a value option.
  AddSwitchOption(table, "-Second", &word, 2, "");
  ASSERT_EQ(table.entries.size(), 2u);
  const OptionSpec& entry = table.entries[1];
  EXPECT_EQ(entry.name, "-Second");
  EXPECT_EQ(entry.kind, OptionKind::kSwitch);
  EXPECT_EQ(entry.handler, nullptr);
  EXPECT_EQ(entry.switchTarget, &word);
  EXPECT_EQ(entry.switchMask, 2u);
  EXPECT_EQ(entry.valueCount, 0);
  EXPECT_EQ(entry.valueKinds, "");
  EXPECT_EQ(entry.description, "");
}

// Only the first colon separates prefix from label, so "BSP:a:b" has the label "a:b". Without a
// colon the whole text is the prefix. The prefix is upper-cased, the label keeps its case, and an
// empty kind between two spaces yields an empty pair.
TEST(SplitValueKinds, GivesUpperCasedPrefixesAndLabelsInOrder) {
  struct Case {
    const char* kind;
    std::vector<ValueKind> kinds;
  } cases[] = {
      {"VAL:Threshold", {{"VAL", "Threshold"}}},
      {"val:Low dir:Where", {{"VAL", "Low"}, {"DIR", "Where"}}},
      {"BSP:a:b", {{"BSP", "a:b"}}},
      {"plain", {{"PLAIN", ""}}},
      {"A:x  B:y", {{"A", "x"}, {"", ""}, {"B", "y"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    OptionTable table;
    AddValueOption(table, "-V", IgnoreValues, c.kind, "");
    EXPECT_EQ(SplitValueKinds(table.entries[0]), c.kinds);
  }
}

// The characters of the abbreviation are picked out of the name in order: with "-SA", the name
// "-SetAlpha" splits into "-S", "et", "A" and "lpha". Digits belong to the abbreviation, so the
// "16" of "-Set16" is white too.
TEST(WriteOptionSyntax, ColoursTheAbbreviationWhiteAndTheLabelsDarkGrey) {
  OptionTable table;
  std::uint32_t word = 0;
  AddValueOption(table, "-SetAlpha", IgnoreValues, "VAL:Threshold", "");
  AddValueOption(table, "-Range", IgnoreValues, "VAL:Low VAL:High", "");
  AddSwitchOption(table, "-Set16", &word, 16, "");

  using Runs = std::vector<std::pair<int, std::string>>;
  const Runs expected[] = {
      {{15, "-S"}, {7, "et"}, {15, "A"}, {7, "lpha"}, {8, " <Threshold>"}},
      {{15, "-R"}, {7, "ange"}, {8, " <Low> <High>"}},
      {{15, "-S"}, {7, "et"}, {15, "16"}},
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(table.entries[i].name);
    TestConsole console;
    WriteOptionSyntax(console, table.entries[i]);
    EXPECT_EQ(console.runs, expected[i]);
    EXPECT_EQ(console.Column(), static_cast<int>(console.text.size()));  // no line end
    // The colour of the last piece stays set: 8 after labels, 15 after "-Set16".
    EXPECT_EQ(console.Color(), expected[i].back().first);
  }
}

}  // namespace
}  // namespace morvex

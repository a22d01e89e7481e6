#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdline/option_handlers.h"
#include "cmdline/option_table.h"
#include "cmdline/program_state.h"
#include "cmdline/standard_options.h"
#include "support/test_console.h"

namespace morvex {
namespace {

using testing::TestConsole;

void IgnoreValues(ProgramState&, Console&, const std::vector<std::string>&) {}

TEST(RegisterOptions, FillsTheElevenEntriesInOrder) {
  ProgramState state;
  RegisterOptions(state);
  std::uint32_t* const switches = &state.runOptions.switches;

  struct Expected {
    const char* name;
    const char* abbreviation;
    std::uint32_t* switchTarget;
    OptionHandler handler;
    std::int32_t bitsOrCount;
    const char* valueKinds;
    const char* description;
  } expected[] = {
      {"-Help", "-H", nullptr, nullptr, 0, "", "Show usage sheet"},
      {"-Replace", "-R", switches, nullptr, 1, "", "Always overwrite existing files"},
      {"-SKip", "-SK", switches, nullptr, 64, "", "Never overwrite existing files"},
      {"-SubFolders", "-SF", switches, nullptr, 2, "", "Also parse sub folders"},
      {"-NoCheck", "-NC", switches, nullptr, 4, "", "Do not check texture dimensions"},
      {"-Set16", "-S16", switches, nullptr, 16, "", "Use 16-bit conversion instead of 24"},
      {"-SetAlpha", "-SA", nullptr, HandleSetAlpha, 1, "VAL:Threshold", "Alpha transparency threshold"},
      {"-LookUp", "-LU", nullptr, HandleLookUp, 1, "DAT:File", "Color conversion table"},
      {"-PALette", "-PAL", nullptr, HandlePalette, 1, "PAL:File", ".ACT palette file (required)"},
      {"-Folder", "-F", nullptr, HandleFolder, 1, "DIR:Path", "Source directory"},
      {"-Source", "-S", nullptr, HandleSource, 1, "BSP:File", "Source .BSP"},
  };
  ASSERT_EQ(state.optionTable.entries.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const Expected& e = expected[i];
    const OptionSpec& entry = state.optionTable.entries[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(entry.name, e.name);
    EXPECT_EQ(entry.abbreviation, e.abbreviation);
    EXPECT_EQ(entry.switchTarget, e.switchTarget);
    EXPECT_EQ(entry.handler, e.handler);
    EXPECT_EQ(entry.bitsOrCount, e.bitsOrCount);
    EXPECT_EQ(entry.valueKinds, e.valueKinds);
    EXPECT_EQ(entry.description, e.description);
    EXPECT_EQ(entry.applied, 0);
  }
}

TEST(AddOption, DecidesTheKindFromTheKindText) {
  std::uint32_t word = 0;
  struct Case {
    const char* kind;
    std::uint32_t* target;
    bool isSwitch;
    std::int32_t bitsOrCount;
    const char* valueKinds;
  } cases[] = {
      {"0", nullptr, true, 0, ""},  // the help option
      {"8", &word, true, 8, ""},
      {"  32 ", &word, true, 32, ""},
      // A number not written in its canonical form is a value kind.
      {"1.0", &word, false, 1, "1.0"},
      {"08", &word, false, 1, "08"},
      {"+8", &word, false, 1, "+8"},
      {"VAL:Low DIR:Where", &word, false, 2, "VAL:Low DIR:Where"},
      {" BSP:File ", &word, false, 1, "BSP:File"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    OptionTable table;
    AddOption(table, "-Opt", c.target, IgnoreValues, c.kind, "d");
    ASSERT_EQ(table.entries.size(), 1u);
    const OptionSpec& entry = table.entries[0];
    EXPECT_EQ(entry.switchTarget, c.isSwitch ? c.target : nullptr);
    EXPECT_EQ(entry.handler, c.isSwitch ? nullptr : &IgnoreValues);
    EXPECT_EQ(entry.bitsOrCount, c.bitsOrCount);
    EXPECT_EQ(entry.valueKinds, c.valueKinds);
  }
}

TEST(AddOption, TrimsTheNameAndDerivesTheAbbreviation) {
  struct Case {
    const char* name;
    const char* stored;
    const char* abbreviation;
  } cases[] = {
      {"-SKip", "-SKip", "-SK"},     {"-Set16", "-Set16", "-S16"}, {"-PALette", "-PALette", "-PAL"},
      {"  -Source ", "-Source", "-S"}, {"-x Y z", "-x Y z", "- Y"}, {"ab Cd", "ab Cd", "C"},
      {"lower", "lower", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OptionTable table;
    AddOption(table, c.name, nullptr, nullptr, "0", "");
    EXPECT_EQ(table.entries[0].name, c.stored);
    EXPECT_EQ(table.entries[0].abbreviation, c.abbreviation);
    EXPECT_EQ(table.entries[0].description, "");
  }
}

TEST(AddOption, ReusesANamelessLastEntryAfresh) {
  std::uint32_t word = 0;
  OptionTable table;
  AddOption(table, "-First", &word, nullptr, "1", "one");
  AddOption(table, "  ", nullptr, IgnoreValues, "VAL:x", "stale");
  ASSERT_EQ(table.entries.size(), 2u);

  // The next registration takes the nameless slot; nothing of it may remain, or
  // its handler would turn this switch into a value option.
  AddOption(table, "-Second", &word, nullptr, "2", "");
  ASSERT_EQ(table.entries.size(), 2u);
  const OptionSpec& entry = table.entries[1];
  EXPECT_EQ(entry.name, "-Second");
  EXPECT_EQ(entry.handler, nullptr);
  EXPECT_EQ(entry.switchTarget, &word);
  EXPECT_EQ(entry.bitsOrCount, 2);
  EXPECT_EQ(entry.valueKinds, "");
  EXPECT_EQ(entry.description, "");
}

TEST(FreeOptions, EmptiesTheTableAndLetsItBeFilledAgain) {
  ProgramState state;
  RegisterOptions(state);
  FreeOptions(state.optionTable);
  EXPECT_TRUE(state.optionTable.entries.empty());

  AddOption(state.optionTable, "-Again", nullptr, nullptr, "0", "");
  ASSERT_EQ(state.optionTable.entries.size(), 1u);
  EXPECT_EQ(state.optionTable.entries[0].abbreviation, "-A");
}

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
    AddOption(table, "-V", nullptr, IgnoreValues, c.kind, "");
    EXPECT_EQ(SplitValueKinds(table.entries[0]), c.kinds);
  }
}

TEST(WriteOptionSyntax, ColoursTheAbbreviationWhiteAndTheLabelsDarkGrey) {
  OptionTable table;
  std::uint32_t word = 0;
  AddOption(table, "-SetAlpha", nullptr, IgnoreValues, "VAL:Threshold", "");
  AddOption(table, "-Range", nullptr, IgnoreValues, "VAL:Low VAL:High", "");
  AddOption(table, "-Set16", &word, nullptr, "16", "");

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
    EXPECT_EQ(console.Color(), expected[i].back().first);
  }
}

}  // namespace
}  // namespace morvex

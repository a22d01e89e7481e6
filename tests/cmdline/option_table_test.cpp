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

TEST(RegisterOptions, FillsTheFourteenEntriesInOrder) {
  ProgramState state;
  RegisterOptions(state);
  std::uint32_t* const switches = &state.runOptions.switches;

  struct Expected {
    const char* name;
    const char* abbreviation;
    OptionKind kind;
    std::uint32_t switchMask;
    OptionHandler handler;
    const char* valueKinds;
    const char* description;
  } expected[] = {
      {"-Help", "-H", OptionKind::kHelp, 0, nullptr, "", "Show usage sheet"},
      {"-Replace", "-R", OptionKind::kSwitch, 1, nullptr, "", "Always overwrite existing files"},
      {"-SKip", "-SK", OptionKind::kSwitch, 64, nullptr, "", "Never overwrite existing files"},
      {"-SubFolders", "-SF", OptionKind::kSwitch, 2, nullptr, "", "Also parse sub folders"},
      {"-NoCheck", "-NC", OptionKind::kSwitch, 4, nullptr, "", "Do not check texture dimensions"},
      {"-Set16", "-S16", OptionKind::kSwitch, 16, nullptr, "", "Use 16-bit conversion instead of 24"},
      {"-SetAlpha", "-SA", OptionKind::kValue, 0, HandleSetAlpha, "VAL:Threshold", "Alpha transparency threshold"},
      {"-LookUp", "-LU", OptionKind::kValue, 0, HandleLookUp, "DAT:File", "Color conversion table"},
      {"-PALette", "-PAL", OptionKind::kValue, 0, HandlePalette, "PAL:File", ".ACT palette file (required)"},
      {"-Folder", "-F", OptionKind::kValue, 0, HandleFolder, "DIR:Path", "Source directory"},
      {"-Source", "-S", OptionKind::kValue, 0, HandleSource, "BSP:File", "Source .BSP"},
      {"-Update", "-U", OptionKind::kSwitch, 128, nullptr, "", "Overwrite only out-of-date files"},
      {"-PreView", "-PV", OptionKind::kValue, 0, HandlePreview, "HTM:File", "HTML page showing the textures"},
      {"-DownScale", "-DS", OptionKind::kValue, 0, HandleDownScale, "DIV:Divisor",
       "Divide texture sides by 2, 4, ... 64"},
  };
  ASSERT_EQ(state.optionTable.entries.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const Expected& e = expected[i];
    const OptionSpec& entry = state.optionTable.entries[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(entry.name, e.name);
    EXPECT_EQ(entry.abbreviation, e.abbreviation);
    EXPECT_EQ(entry.kind, e.kind);
    EXPECT_EQ(entry.switchTarget, e.kind == OptionKind::kSwitch ? switches : nullptr);
    EXPECT_EQ(entry.switchMask, e.switchMask);
    EXPECT_EQ(entry.handler, e.handler);
    EXPECT_EQ(entry.valueCount, e.kind == OptionKind::kValue ? 1 : 0);
    EXPECT_EQ(entry.valueKinds, e.valueKinds);
    EXPECT_EQ(entry.description, e.description);
    EXPECT_FALSE(entry.applied);
  }
}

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
    EXPECT_EQ(console.Color(), expected[i].back().first);
  }
}

}  // namespace
}  // namespace morvex

/*
 * Runs whole command lines through ParseCommandLine and compares the console text, the result and
 * the stored RunOptions with what is expected. Most cases are rows of one table, each parsed by
 * Parse into a fresh state with the standard options registered. Separate tests cover colours, the
 * empty command line, options with an empty abbreviation, and CheckOptionValues called directly.
 * TestConsole records text, colours and key waits, so nothing needs a real terminal.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdline/command_line_parser.h"
#include "cmdline/option_table.h"
#include "cmdline/program_state.h"
#include "cmdline/standard_options.h"
#include "cmdline/usage_sheet_picture.h"
#include "support/test_console.h"

namespace morvex {
namespace {

using testing::kUsageFooter;
using testing::kUsageSheet;
using testing::TestConsole;

constexpr char kHeader[] = ":: Parsing command line parameters\n";
constexpr char kOptions[] = ":: OPTIONS\n";
constexpr char kRejectAlpha[] = "-SetAlpha: <Threshold> must be a value between 0 and 256 (included)\n";
constexpr char kRejectDivisor[] = "-DownScale: <Divisor> must be a power of two from 1 to 64\n";

// Joins the pieces with nothing between them, so each piece brings its own line end.
std::string Text(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (std::string_view piece : pieces) text.append(piece);
  return text;
}

// Parse fills this in place instead of returning it: the registered switch options hold a pointer
// to state.runOptions.switches, and in a copy they would still point into the first object.
struct Parsed {
  ParseResult result = ParseResult::kStops;
  ProgramState state;
  TestConsole console;
};

// A fresh program for each command line: options registered, nothing parsed yet.
void Parse(Parsed& parsed, const std::vector<std::string>& arguments, bool allowNoArguments = false) {
  // The footer has to be set before parsing, because the sheet that ParseCommandLine may print
  // ends with it.
  parsed.state.usageFooter = std::string(kUsageFooter);
  RegisterOptions(parsed.state);
  // The first element stands for the program name and is not parsed as an argument.
  std::vector<std::string> withProgram{"morvex"};
  withProgram.insert(withProgram.end(), arguments.begin(), arguments.end());
  parsed.result = ParseCommandLine(parsed.state, parsed.console, withProgram, allowNoArguments);
}

TEST(ParseCommandLine, HandlesEachCommandLineOfTheTable) {
  // One command line with everything it must leave behind. The options are compared even when
  // parsing stops, because what was applied before the stop stays: "-PAL q2.act -Folder" fails on
  // -Folder yet keeps the palette.
  struct Row {
    std::vector<std::string> arguments;
    std::string output;
    // True for each result other than kGoesOn, so a rejected value counts here as well.
    bool stops;
    // The alpha limits are inclusive, so 256 passes while 256.5 and -1 do not. Text that is no
    // number reads as 0: "abc" is therefore accepted as a threshold but refused as a divisor, 0
    // being no power of two. "&H" starts a hexadecimal number, so "&H80" gives 128 and "&H20"
    // gives 32.
    bool rejected;      // stopped for a value out of range
    // The switches are a sum of bits: -Replace is 1 and -SKip 64, so both give 65, and -SKip with
    // -Update (128) gives 192. Rows that leave out the divisor expect the default of RunOptions.
    RunOptions stored;  // switches, alpha threshold, map, folder, palette, table, preview page, divisor
  };
  // An empty argument ends the command line: "-Replace", "", "-SKip" applies only the first, and a
  // leading one counts as no arguments at all. -Help shows the sheet only in first place; later it
  // ends parsing quietly, so the "x" behind it is not reported. A repeated switch prints its
  // description once, and the ":: OPTIONS" line comes once, before the first description. A value
  // option takes the next argument even if that names an option, so "-PALette -Folder" stores
  // "-Folder.act". Spaces around an option are ignored for matching, but " -x", which matches
  // nothing, is a lonely parameter because it starts with a space.
  const Row rows[] = {
      {{}, Text({kUsageSheet}), 1, 0, {}},
      {{"-h"}, Text({kHeader, kUsageSheet}), 1, 0, {}},
      {{"-HELP", "-Replace"}, Text({kHeader, kUsageSheet}), 1, 0, {}},
      {{"-Replace", "-Help", "x"},
       Text({kHeader, kOptions, "   Always overwrite existing files\n"}),
       0,
       0,
       {1, 0, "", "", "", "", ""}},
      {{"-sf", "-SF", "-SubFolders"},
       Text({kHeader, kOptions, "   Also parse sub folders\n"}),
       0,
       0,
       {2, 0, "", "", "", "", ""}},
      {{"-R", "-SK"},
       Text({kHeader, kOptions, "   Always overwrite existing files\n", "   Never overwrite existing files\n"}),
       0,
       0,
       {65, 0, "", "", "", "", ""}},
      {{"-s16", "-NC", "-set16"},
       Text({kHeader, kOptions, "   Use 16-bit conversion instead of 24\n", "   Do not check texture dimensions\n"}),
       0,
       0,
       {20, 0, "", "", "", "", ""}},
      {{"-sub"}, Text({kHeader, "   Argument unknown: \"-sub\"\n"}), 1, 0, {}},
      {{"image.tga"}, Text({kHeader, "   Lonely parameter: \"image.tga\"\n"}), 1, 0, {}},
      {{"-R", "-x", "-SK"},
       Text({kHeader, kOptions, "   Always overwrite existing files\n", "   Argument unknown: \"-x\"\n"}),
       1,
       0,
       {1, 0, "", "", "", "", ""}},
      {{"-s"}, Text({kHeader, "   Missing parameters: \"-Source <File>\"\n"}), 1, 0, {}},
      {{"-PAL", "q2.act", "-Folder"},
       Text({kHeader, "   Missing parameters: \"-Folder <Path>\"\n"}),
       1,
       0,
       {0, 0, "", "", "q2.act", "", ""}},
      {{"-PALette", "-Folder"}, Text({kHeader}), 0, 0, {0, 0, "", "", "-Folder.act", "", ""}},
      {{"-SetAlpha", "256"}, Text({kHeader}), 0, 0, {0, 256, "", "", "", "", ""}},
      {{"-sa", "256.5"}, Text({kHeader, kRejectAlpha}), 1, 1, {}},
      {{"-sa", "-1"}, Text({kHeader, kRejectAlpha}), 1, 1, {}},
      {{"-SetAlpha", "300", "-R"}, Text({kHeader, kRejectAlpha}), 1, 1, {}},
      {{"-SetAlpha", "abc"}, Text({kHeader}), 0, 0, {0, 0, "", "", "", "", ""}},
      {{"-SetAlpha", "&H80"}, Text({kHeader}), 0, 0, {0, 128, "", "", "", "", ""}},
      {{"-Replace", "", "-SKip"},
       Text({kHeader, kOptions, "   Always overwrite existing files\n"}),
       0,
       0,
       {1, 0, "", "", "", "", ""}},
      {{"", "-R"}, Text({kUsageSheet}), 1, 0, {}},
      {{"  "}, Text({kHeader, "   Lonely parameter: \"  \"\n"}), 1, 0, {}},
      {{" -R "}, Text({kHeader, kOptions, "   Always overwrite existing files\n"}), 0, 0, {1, 0, "", "", "", "", ""}},
      {{" -x"}, Text({kHeader, "   Lonely parameter: \" -x\"\n"}), 1, 0, {}},
      // Handler output stands among the parser's lines in argument order; the last
      // value given wins.
      {{"-R", "-S", "e1m1.map", "-SK", "-F", "textures\\base1", "-LU", "conv", "-S", "e1m2.BSP"},
       Text({kHeader, kOptions, "   Always overwrite existing files\n", "Forcing BSP filename.\n",
             "   Never overwrite existing files\n"}),
       0,
       0,
       {65, 0, "e1m2.BSP", "textures/base1/", "", "conv.dat", ""}},
      // The two options after the first eleven, by abbreviation and by name; "-P"
      // is neither "-PAL" nor "-PV".
      {{"-u", "-PV", "page.html"},
       Text({kHeader, kOptions, "   Overwrite only out-of-date files\n"}),
       0,
       0,
       {128, 0, "", "", "", "", "page.html"}},
      {{"-PreView", "a b.html", "-Update", "-SK"},
       Text({kHeader, kOptions, "   Overwrite only out-of-date files\n", "   Never overwrite existing files\n"}),
       0,
       0,
       {192, 0, "", "", "", "", "a b.html"}},
      {{"-pv"}, Text({kHeader, "   Missing parameters: \"-PreView <File>\"\n"}), 1, 0, {}},
      {{"-P", "x"}, Text({kHeader, "   Argument unknown: \"-P\"\n"}), 1, 0, {}},
      // The divisor: a whole power of two from 1 to 64, in any notation the numbers take.
      {{"-DS", "4"}, Text({kHeader}), 0, 0, {0, 0, "", "", "", "", "", 4}},
      {{"-downscale", "64", "-ds", "1"}, Text({kHeader}), 0, 0, {0, 0, "", "", "", "", "", 1}},
      {{"-DownScale", "&H20"}, Text({kHeader}), 0, 0, {0, 0, "", "", "", "", "", 32}},
      {{"-DS", "2.0"}, Text({kHeader}), 0, 0, {0, 0, "", "", "", "", "", 2}},
      {{"-DS", "3"}, Text({kHeader, kRejectDivisor}), 1, 1, {}},
      {{"-DS", "128"}, Text({kHeader, kRejectDivisor}), 1, 1, {}},
      {{"-DS", "0"}, Text({kHeader, kRejectDivisor}), 1, 1, {}},
      {{"-DS", "2.5"}, Text({kHeader, kRejectDivisor}), 1, 1, {}},
      {{"-DS", "abc"}, Text({kHeader, kRejectDivisor}), 1, 1, {}},
      {{"-DS"}, Text({kHeader, "   Missing parameters: \"-DownScale <Divisor>\"\n"}), 1, 0, {}},
  };
  for (const Row& row : rows) {
    std::string commandLine;
    // Brackets keep empty and all-space arguments visible in the trace.
    for (const std::string& a : row.arguments) commandLine += "[" + a + "]";
    SCOPED_TRACE(commandLine);
    Parsed parsed;
    Parse(parsed, row.arguments);
    const RunOptions& options = parsed.state.runOptions;
    EXPECT_EQ(parsed.console.text, row.output);
    EXPECT_EQ(parsed.result != ParseResult::kGoesOn, row.stops);
    EXPECT_EQ(parsed.result == ParseResult::kValueRejected, row.rejected);
    EXPECT_EQ(options.switches, row.stored.switches);
    EXPECT_EQ(options.alphaThreshold, row.stored.alphaThreshold);
    EXPECT_EQ(options.bspPath, row.stored.bspPath);
    EXPECT_EQ(options.folderPath, row.stored.folderPath);
    EXPECT_EQ(options.palettePath, row.stored.palettePath);
    EXPECT_EQ(options.lookupPath, row.stored.lookupPath);
    EXPECT_EQ(options.previewPath, row.stored.previewPath);
    EXPECT_EQ(options.downScale, row.stored.downScale);
    // The sheet, and only the sheet, waits for a key.
    const bool sheetShown = row.output.find(kUsageSheet) != std::string::npos;
    EXPECT_EQ(parsed.console.waits, sheetShown ? 1 : 0);
  }
}

// The line is made in two ways: the parser writes its own words in the colour it finds, and the
// option's syntax is painted piece by piece.
TEST(ParseCommandLine, ColoursOnlyTheSyntaxOfAMissingParametersLine) {
  Parsed parsed;
  constexpr int kCallerColor = 12;
  // A colour other than the 15, 7 and 8 of the syntax, so that text written without a colour
  // change can be told apart.
  parsed.console.SetColor(kCallerColor);
  Parse(parsed, {"-SetAlpha"});

  EXPECT_EQ(parsed.console.text, Text({kHeader, "   Missing parameters: \"-SetAlpha <Threshold>\"\n"}));
  EXPECT_EQ(parsed.console.TextInColor(kCallerColor), Text({kHeader, "   Missing parameters: "}));
  EXPECT_EQ(parsed.console.TextInColor(15), "-SA");
  // TextInColor joins all pieces of one colour: the opening quote, "et", "lpha", then the closing
  // quote with the line end.
  EXPECT_EQ(parsed.console.TextInColor(7), "\"etlpha\"\n");
  EXPECT_EQ(parsed.console.TextInColor(8), " <Threshold>");
  // The caller's colour 12 is not put back; grey stays in force.
  EXPECT_EQ(parsed.console.Color(), 7);
}

TEST(ParseCommandLine, PrintsItsOwnLinesInTheCurrentColour) {
  Parsed parsed;
  constexpr int kCallerColor = 12;
  parsed.console.SetColor(kCallerColor);
  Parse(parsed, {"-R", "-sa", "999"});
  // The one entry is the test's own call above, so the parser changed no colour while printing the
  // switch description and the rejection.
  EXPECT_EQ(parsed.console.colorsSet, std::vector<int>{kCallerColor});
  EXPECT_EQ(parsed.console.TextInColor(kCallerColor), parsed.console.text);
}

TEST(ParseCommandLine, LetsAnEmptyCommandLineThroughWhenAllowed) {
  Parsed empty;
  Parse(empty, {}, true);
  EXPECT_EQ(empty.result, ParseResult::kGoesOn);
  // Not even the header line is printed.
  EXPECT_EQ(empty.console.text, "");
  EXPECT_EQ(empty.console.waits, 0);

  // -Help first still shows the sheet: it withdraws the permission.
  Parsed help;
  Parse(help, {"-H"}, true);
  EXPECT_EQ(help.result, ParseResult::kStops);
  EXPECT_EQ(help.console.text, Text({kHeader, kUsageSheet}));
}

// Arguments are compared without their surrounding spaces, so "  " becomes an empty string, which
// equals the empty abbreviation of "quiet". It must still be reported as a lonely parameter, while
// " QUIET" finds the option by its name, in any case and without a dash.
TEST(ParseCommandLine, NeverMatchesAnArgumentOfSpacesToAnEmptyAbbreviation) {
  // An all lower-case name has an empty abbreviation.
  struct Case {
    const char* argument;
    const char* output;
  } cases[] = {
      {"  ", ":: Parsing command line parameters\n   Lonely parameter: \"  \"\n"},
      {" QUIET", ":: Parsing command line parameters\n:: OPTIONS\n   Quiet run\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    ProgramState state;
    AddSwitchOption(state.optionTable, "quiet", &state.runOptions.switches, 8, "Quiet run");
    // The cases below prove nothing unless the abbreviation really is empty.
    ASSERT_EQ(state.optionTable.entries[0].abbreviation, "");
    TestConsole console;
    static_cast<void>(ParseCommandLine(state, console, {"morvex", c.argument}, false));
    EXPECT_EQ(console.text, c.output);
  }
}

TEST(CheckOptionValues, ReportsEveryFailingValueAndKeepsThePassingOnes) {
  ProgramState state;
  // Two checked numbers with a path between them: the results must line up with the value
  // positions, and only the VAL kinds have a range. The handler does nothing, as only the check is
  // under test.
  AddValueOption(
      state.optionTable, "-Range", [](ProgramState&, Console&, const std::vector<std::string>&) {},
      "VAL:Low DIR:Path VAL:High", "");
  TestConsole console;
  std::vector<std::string> validated;
  // -0.5 lies below the range and 257 above it. Both are reported, so the check does not end at
  // the first failure.
  EXPECT_FALSE(CheckOptionValues(console, state.optionTable.entries[0], {"-0.5", "any thing", "257"}, validated));
  EXPECT_EQ(console.text,
            "-Range: <Low> must be a value between 0 and 256 (included)\n"
            "-Range: <High> must be a value between 0 and 256 (included)\n");
  // The path passes unchecked and stays at its own index although both neighbours failed.
  EXPECT_EQ(validated[1], "any thing");

  TestConsole quiet;
  ProgramState passing;
  passing.optionTable = state.optionTable;
  // The vector still holds the results of the failed call; afterwards it must hold just these
  // three values, with the space in " 0" kept.
  EXPECT_TRUE(CheckOptionValues(quiet, passing.optionTable.entries[0], {" 0", "x", "256"}, validated));
  EXPECT_EQ(validated, (std::vector<std::string>{" 0", "x", "256"}));
  EXPECT_EQ(quiet.text, "");
}

}  // namespace
}  // namespace morvex

/*
 * Prints usage sheets to a TestConsole and checks their text, colours, layout and the single wait
 * for a key. The sheet of the standard options is compared with the picture as a whole, then cut
 * by Paint into lines that keep a colour for each character, so each part of an entry can be
 * checked in its own colour. Small made-up tables show how the description column is placed, and a
 * last test leaves the footer empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdline/option_table.h"
#include "cmdline/program_state.h"
#include "cmdline/standard_options.h"
#include "cmdline/usage_sheet.h"
#include "cmdline/usage_sheet_picture.h"
#include "support/test_console.h"

namespace morvex {
namespace {

using testing::kUsageFooter;
using testing::kUsageSheet;
using testing::TestConsole;

// Makes an entry a value option; printing the sheet needs no working handler.
void IgnoreValues(ProgramState&, Console&, const std::vector<std::string>&) {}

// One line of output with the colour of each of its characters.
struct PaintedLine {
  // Runs parallel to colors: the character at index i was written in colors[i], so Paint always
  // extends both together.
  std::string text;
  std::vector<int> colors;

  // The non-space characters in `color` from column `from` (0-based) up to `to`.
  std::string Visible(int color, size_t from = 0, size_t to = std::string::npos) const {
    std::string result;
    for (size_t i = from; i < text.size() && i < to; ++i) {
      if (colors[i] == color && text[i] != ' ') result += text[i];
    }
    return result;
  }
};

// Each line end opens a new line, so "a\nb\n" first gives three lines, the last one empty.
// Dropping that one is right only for output that ends with a line end, as the sheet does; an
// unfinished last line would be lost.
std::vector<PaintedLine> Paint(const TestConsole& console) {
  std::vector<PaintedLine> lines(1);
  for (const auto& [color, piece] : console.runs) {
    for (char c : piece) {
      if (c == '\n') {
        lines.emplace_back();
        continue;
      }
      lines.back().text += c;
      lines.back().colors.push_back(color);
    }
  }
  lines.pop_back();  // what follows the last line end
  return lines;
}

TEST(PrintUsage, PrintsTheSheetOfTheStandardOptions) {
  ProgramState state;
  state.usageFooter = std::string(kUsageFooter);
  RegisterOptions(state);
  TestConsole console;
  constexpr int kCallerColor = 12;
  console.SetColor(kCallerColor);

  PrintUsage(state, console);

  EXPECT_EQ(console.text, kUsageSheet);
  EXPECT_EQ(console.waits, 1);
  EXPECT_EQ(console.Color(), 7);

  const std::vector<PaintedLine> lines = Paint(console);
  // The syntax line, 14 entries, a blank line and the footer.
  ASSERT_EQ(lines.size(), 17u);
  // The first line comes out in the caller's colour, before the sheet sets one of its own. Visible
  // leaves out the spaces, hence the joined words.
  EXPECT_EQ(lines[0].Visible(kCallerColor), "Syntax:MORVEX.EXE[Commands]");

  // Each entry's line: its capitals white, the rest of its name grey, its value
  // labels dark grey, its description white from column 28 (counted from 1).
  constexpr size_t kDescriptionColumn = 27;
  const std::vector<OptionSpec>& entries = state.optionTable.entries;
  ASSERT_EQ(entries.size(), 14u);
  for (size_t i = 0; i < entries.size(); ++i) {
    const OptionSpec& entry = entries[i];
    const PaintedLine& line = lines[i + 1];
    SCOPED_TRACE(line.text);
    std::string lowerCase;
    // Walks the name with a second index into the abbreviation and keeps what does not match:
    // "-SubFolders" with "-SF" leaves "ubolders".
    for (size_t n = 0, a = 0; n < entry.name.size(); ++n) {
      if (a < entry.abbreviation.size() && entry.name[n] == entry.abbreviation[a]) {
        ++a;
      } else {
        lowerCase += entry.name[n];
      }
    }
    std::string labels;
    // Rebuilds the labels from the raw kinds, each from behind its colon to the next space or the
    // end: "VAL:Threshold" gives "<Threshold>".
    for (size_t at = entry.valueKinds.find(':'); at != std::string::npos; at = entry.valueKinds.find(':', at + 1)) {
      const size_t end = entry.valueKinds.find(' ', at);
      labels.append("<").append(entry.valueKinds.substr(at + 1, end == std::string::npos ? end : end - at - 1));
      labels.append(">");
    }
    // Abbreviation and description are both white, so only the column limit keeps them apart.
    EXPECT_EQ(line.Visible(15, 0, kDescriptionColumn), entry.abbreviation);
    EXPECT_EQ(line.Visible(7), lowerCase);
    EXPECT_EQ(line.Visible(8), labels);
    std::string description;
    for (char c : entry.description) {
      if (c != ' ') description += c;
    }
    EXPECT_EQ(line.Visible(15, kDescriptionColumn), description);
  }
  EXPECT_EQ(lines[15].text, "");
  EXPECT_EQ(lines[16].Visible(7), "Formoreinformation,pleaseseethereadmefile.");
}

TEST(PrintUsage, PlacesDescriptionsByTheWidestEntry) {
  std::uint32_t word = 0;
  struct Case {
    const char* title;
    // A plain function pointer, which a lambda converts to only if it captures nothing; the switch
    // word is therefore passed in as an argument.
    void (*fill)(OptionTable&, std::uint32_t*);
    const char* sheet;
  } cases[] = {
      {"switches only: longest name plus 6",
       [](OptionTable& t, std::uint32_t* w) {
         // The longest name, "-BetaGamma", has 10 characters, so descriptions start at column 16
         // counted from 1: an indent of 3, the name and two spaces.
         AddSwitchOption(t, "-Alpha", w, 1, "first");
         AddSwitchOption(t, "-BetaGamma", w, 2, "second");
       },
       "Syntax: MORVEX.EXE [Commands]\n"
       "   -Alpha      first\n"
       "   -BetaGamma  second\n"},
      {"a nameless entry prints nothing but widens the column",
       [](OptionTable& t, std::uint32_t* w) {
         AddSwitchOption(t, "-A", w, 1, "first");
         // With an empty name the entry gets no line, not even for its description, yet its long
         // label still moves the text of "-A" to the right.
         AddValueOption(t, "", IgnoreValues, "VAL:AVeryLongLabelHere", "hidden");
       },
       "Syntax: MORVEX.EXE [Commands]\n"
       "   -A                      first\n"},
      {"an entry without a description ends after its syntax",
       [](OptionTable& t, std::uint32_t* w) {
         // The line ends right after the name, with no padding towards the description column.
         AddSwitchOption(t, "-Quiet", w, 1, "");
         AddValueOption(t, "-Value", IgnoreValues, "DIR:Path", "");
         AddSwitchOption(t, "-Loud", w, 2, "described");
       },
       "Syntax: MORVEX.EXE [Commands]\n"
       "   -Quiet\n"
       "   -Value <Path>\n"
       "   -Loud           described\n"},
      {"a syntax past the column puts its description on the next line",
       [](OptionTable& t, std::uint32_t*) { AddValueOption(t, "-Many", IgnoreValues, ":Aa :Bb :Cc", "after"); },
       "Syntax: MORVEX.EXE [Commands]\n"
       "   -Many <Aa> <Bb> <Cc>\n"
       "                   after\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // The footer stays empty here, so the expected sheets end with their last entry.
    ProgramState state;
    c.fill(state.optionTable, &word);
    TestConsole console;
    PrintUsage(state, console);
    EXPECT_EQ(console.text, c.sheet);
    EXPECT_EQ(console.waits, 1);
  }
}

TEST(PrintUsage, LeavesOutTheFooterWhenItIsEmpty) {
  ProgramState state;
  RegisterOptions(state);
  TestConsole console;
  PrintUsage(state, console);

  // The first double line end closes the last entry and adds the blank line. Keeping one of the
  // two leaves the entry's own line end and cuts off the blank line together with the footer.
  const std::string_view withoutFooter = kUsageSheet.substr(0, kUsageSheet.find("\n\n") + 1);
  EXPECT_EQ(console.text, withoutFooter);
  EXPECT_EQ(console.text.find(":: OPTIONS"), std::string::npos);
  EXPECT_EQ(console.waits, 1);
  EXPECT_EQ(console.Color(), 7);
}

}  // namespace
}  // namespace morvex

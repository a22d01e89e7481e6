#include "cmdline/usage_sheet.h"

#include <algorithm>

#include "cmdline/option_table.h"
#include "cmdline/program_state.h"
#include "platform/console.h"

namespace morvex {
namespace {

// Roughly the width of the entry's syntax: the name, and for a value option its
// value kinds with one character fewer per word.
int WidthEstimate(const OptionSpec& entry) {
  int width = static_cast<int>(entry.name.size());
  if (entry.kind == OptionKind::kValue) width += static_cast<int>(entry.valueKinds.size()) + 1 - entry.valueCount;
  return width;
}

}  // namespace

void PrintUsage(const ProgramState& state, Console& console) {
  console.WriteLine("Syntax: MORVEX.EXE [Commands]");

  int widest = 0;
  for (const OptionSpec& entry : state.optionTable.entries) widest = std::max(widest, WidthEstimate(entry));
  // The widest estimate plus 4, plus 2, in columns counted from 1; the console
  // counts from 0.
  const int descriptionColumn = widest + 4 + 2 - 1;

  for (const OptionSpec& entry : state.optionTable.entries) {
    if (entry.name.empty()) continue;
    console.Write("   ");
    WriteOptionSyntax(console, entry);
    console.SetColor(kColorWhite);
    // Without a description the line ends right after the syntax, with no gap.
    if (!entry.description.empty()) {
      console.MoveToColumn(descriptionColumn);
      console.Write(entry.description);
    }
    console.EndLine();
  }
  console.SetColor(kColorLightGrey);

  if (!state.usageFooter.empty()) {
    console.EndLine();
    console.WriteLine(state.usageFooter);
  }
  console.WaitKey();
}

}  // namespace morvex

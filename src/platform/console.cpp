#include "platform/console.h"

#include <cstdlib>
#include <string>

#include "platform/console_layout.h"

namespace morvex {

std::string PrintableName(std::string_view name) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(name.size());
  for (const char c : name) {
    const unsigned byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte != 127) {
      shown += c;
    } else {
      shown.append("\\x").append(1, kHex[byte >> 4]).append(1, kHex[byte & 15]);
    }
  }
  return shown;
}

bool NoColorRequested() {
  const char* setting = std::getenv("NO_COLOR");
  return setting != nullptr && setting[0] != '\0';
}

void Console::Write(std::string_view text) {
  Emit(text);
  const std::size_t lineEnd = text.rfind('\n');
  if (lineEnd != std::string_view::npos) {
    column_ = 0;
    text.remove_prefix(lineEnd + 1);
  }
  column_ += CountsUtf8() ? TextCells(text) : static_cast<int>(text.size());
}

void Console::EndLine() {
  Emit("\n");
  column_ = 0;
}

void Console::WriteLine(std::string_view text) {
  Write(text);
  EndLine();
}

void Console::SetColor(int color) {
  color_ = color;
  EmitColor(color);
}

void Console::MoveToColumn(int column) {
  if (column_ > column) EndLine();
  if (column_ < column) Write(std::string(static_cast<size_t>(column - column_), ' '));
}

void Console::WriteRule(bool endLine) {
  const int width = Width();
  std::string rule;
  for (int i = 0; i < width; ++i) rule += RuleGlyph();
  Emit(rule);
  // A log has no width to fill, so there every rule ends its line.
  if (endLine || !IsTerminal()) Emit("\n");
  column_ = 0;
}

void Console::WipeFromColumn(int column) {
  if (!IsTerminal()) {
    EndLine();
    return;
  }
  EraseWritten(column, column_);
  column_ = column;
}

void Console::ReturnToLineStart() {
  if (!IsTerminal()) {
    // A log cannot go back: the prompt shown again takes a line of its own.
    if (column_ > 0) EndLine();
    return;
  }
  Emit("\r");
  column_ = 0;
}

}  // namespace morvex

#include "platform/console.h"

#include <string>

namespace morvex {

void Console::Write(std::string_view text) {
  Emit(text);
  for (char c : text) column_ = c == '\n' ? 0 : column_ + 1;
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

void Console::WipeFromColumn(int column, int length) {
  if (!IsTerminal()) {
    // A log keeps the question on a line of its own instead of blanking it.
    EndLine();
    return;
  }
  EmitWipe(column, length);
  column_ = column;
}

void Console::EmitWipe(int column, int length) {
  const std::string back = column > 0 ? "\r\x1b[" + std::to_string(column) + "C" : "\r";
  Emit(back + std::string(static_cast<size_t>(length > 0 ? length : 0), ' ') + back);
}

}  // namespace morvex

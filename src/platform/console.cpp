#include "platform/console.h"

#include <cstdlib>
#include <string>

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
  const bool utf8 = CountsUtf8();
  for (char c : text) {
    if (c == '\n') {
      column_ = 0;
    } else if (!utf8 || (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++column_;
    }
  }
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

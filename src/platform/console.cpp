#include "platform/console.h"

#include <cstdlib>
#include <string>

#include "platform/console_layout.h"

namespace morvex {
namespace {

// The length of the well-formed UTF-8 character at the start of `text`, 0 when
// it starts with no such character (a lone continuation byte, an overlong form,
// a surrogate, a cut sequence). Overlong forms count as broken, since a lenient
// terminal would read C0 80 or E0 82 9B as the control they spell.
std::size_t CharacterLength(std::string_view text) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = at(0);
  std::size_t length = 0;
  unsigned low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if ((at(i) & 0xC0) != 0x80) return 0;
  }
  return length;
}

void AppendEscaped(std::string& shown, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : bytes) {
    const unsigned byte = static_cast<unsigned char>(c);
    shown.append("\\x").append(1, kHex[byte >> 4]).append(1, kHex[byte & 15]);
  }
}

}  // namespace

std::string PrintableName(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  std::size_t i = 0;
  while (i < name.size()) {
    const unsigned byte = static_cast<unsigned char>(name[i]);
    std::size_t length = 1;
    bool control = false;
    if (byte < 0x80) {
      control = byte < 32 || byte == 127;
    } else if (const std::size_t character = CharacterLength(name.substr(i)); character != 0) {
      length = character;
      // U+0080 to U+009F, C2 80 to C2 9F, are the C1 controls.
      control =
          (byte == 0xC2 && static_cast<unsigned char>(name[i + 1]) <= 0x9F) || IsBidiControl(name.substr(i, length));
    } else {
      // A byte of no character: 0x80 to 0x9F is a C1 control to a terminal that reads bytes.
      control = byte <= 0x9F;
    }
    const std::string_view part = name.substr(i, length);
    if (control) {
      AppendEscaped(shown, part);
    } else {
      shown.append(part);
    }
    i += length;
  }
  return shown;
}

bool IsBidiControl(std::string_view character) {
  if (character.size() != 3 || static_cast<unsigned char>(character[0]) != 0xE2) return false;
  const unsigned second = static_cast<unsigned char>(character[1]);
  const unsigned third = static_cast<unsigned char>(character[2]);
  // U+202A to U+202E are E2 80 AA to E2 80 AE; U+2066 to U+2069 are E2 81 A6 to E2 81 A9.
  return (second == 0x80 && third >= 0xAA && third <= 0xAE) || (second == 0x81 && third >= 0xA6 && third <= 0xA9);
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
  // One piece, so that a line reaches the output in one write.
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text).append(1, '\n');
  Write(line);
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

/*
 * Emit stores the same bytes twice, in text for Lines and by colour in runs for TextInColor, while
 * ReadKey plays back the queued keys.
 */
#include "support/test_console.h"

namespace morvex::testing {

std::string TestConsole::TextInColor(int color) const {
  std::string result;
  for (const auto& [c, piece] : runs) {
    if (c == color) result += piece;
  }
  return result;
}

std::vector<std::string> TestConsole::Lines() const {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  // "a\nb" gives two lines, "a\n" only one.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

int TestConsole::ReadKey() {
  ++keysRead;
  // Runs before the empty check, so it can still queue the key returned here.
  if (beforeKey) beforeKey();
  if (keys.empty()) return kKeyEndOfInput;
  const int key = keys.front();
  keys.pop_front();
  return key;
}

void TestConsole::Emit(std::string_view bytes) {
  ++emits;
  text += bytes;
  if (!runs.empty() && runs.back().first == Color()) {
    runs.back().second += bytes;
  } else {
    runs.emplace_back(Color(), std::string(bytes));
  }
}

}  // namespace morvex::testing

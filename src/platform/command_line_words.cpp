#include "platform/command_line_words.h"

namespace morvex {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The program's name takes no backslash rules: it runs to the closing quote,
// or unquoted to the first blank.
std::size_t ProgramName(std::string_view line, std::string& name) {
  std::size_t i = 0;
  if (!line.empty() && line[0] == '"') {
    const std::size_t close = line.find('"', 1);
    name = line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    i = close == std::string_view::npos ? line.size() : close + 1;
  } else {
    while (i < line.size() && !IsBlank(line[i])) ++i;
    name = line.substr(0, i);
  }
  return i;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> words(1);
  std::size_t i = ProgramName(line, words[0]);
  while (i < line.size() && !IsBlank(line[i])) words[0] += line[i++];

  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (; i < line.size(); ++i) {
    const char c = line[i];
    if (IsBlank(c) && !quoted) {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (c != '\\') {
      word += c;
      continue;
    }
    std::size_t end = i;
    while (end < line.size() && line[end] == '\\') ++end;
    const std::size_t backslashes = end - i;
    // An even run before a quote is the usual escape of each pair; an odd one
    // would escape the quote itself, which no path holds, so it stays whole.
    const bool halved = end < line.size() && line[end] == '"' && backslashes % 2 == 0;
    word.append(halved ? backslashes / 2 : backslashes, '\\');
    i = end - 1;
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

}  // namespace morvex

#include "cmdline/option_table.h"

#include <algorithm>

#include "cmdline/number_text.h"
#include "files/space_trim.h"
#include "platform/console.h"
#include "platform/locale.h"

namespace morvex {
namespace {

bool KeepsCase(char c) { return ToUpperChar(c) == c; }

}  // namespace

void AddOption(OptionTable& table, std::string_view name, std::uint32_t* switchTarget,
               OptionHandler handler, std::string_view kind, std::string_view description) {
  std::vector<OptionSpec>& entries = table.entries;
  if (entries.empty() || !entries.back().name.empty()) entries.emplace_back();
  // A reused slot starts afresh, so nothing of an earlier nameless registration
  // (a handler, a flag) changes the kind of this one.
  OptionSpec& entry = entries.back();
  entry = OptionSpec{};

  name = TrimSpaces(name);
  kind = TrimSpaces(kind);
  entry.name = std::string(name);
  entry.description = std::string(description);

  std::string abbreviation;
  for (char c : name) {
    if (KeepsCase(c)) abbreviation += c;
  }
  entry.abbreviation = std::string(TrimSpaces(abbreviation));

  const double number = TextToNumber(kind);
  if (kind == NumberToText(number)) {
    entry.switchTarget = switchTarget;
    entry.bitsOrCount = RoundToInt32(number);
  } else {
    entry.handler = handler;
    entry.bitsOrCount = static_cast<std::int32_t>(std::count(kind.begin(), kind.end(), ' ')) + 1;
    entry.valueKinds = std::string(kind);
  }
}

void FreeOptions(OptionTable& table) {
  table.entries.clear();
  table.entries.shrink_to_fit();
}

std::vector<ValueKind> SplitValueKinds(const OptionSpec& entry) {
  const std::string words = entry.valueKinds + ' ';
  std::vector<ValueKind> kinds;
  size_t at = 0;
  for (std::int32_t i = 0; i < entry.bitsOrCount; ++i) {
    const size_t space = std::min(words.find(' ', at), words.size());
    const std::string_view word = TrimSpaces(std::string_view(words).substr(at, space - at));
    at = std::min(space + 1, words.size());

    const size_t colon = word.find(':');
    if (colon == std::string_view::npos) {
      kinds.emplace_back(ToUpper(word), std::string());
    } else {
      kinds.emplace_back(ToUpper(word.substr(0, colon)), std::string(word.substr(colon + 1)));
    }
  }
  return kinds;
}

void WriteOptionSyntax(Console& console, const OptionSpec& entry) {
  for (char c : entry.name) {
    const int color = KeepsCase(c) ? kColorWhite : kColorLightGrey;
    if (console.Color() != color) console.SetColor(color);
    console.Write(std::string_view(&c, 1));
  }
  if (entry.handler == nullptr) return;
  console.SetColor(kColorDarkGrey);
  for (const ValueKind& kind : SplitValueKinds(entry)) {
    console.Write(" <");
    console.Write(kind.second);
    console.Write(">");
  }
}

}  // namespace morvex

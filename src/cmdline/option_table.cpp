/*
 * Builds the list of options and writes an entry's syntax in colour. Each registration goes
 * through NewEntry, which resets the entry and derives its abbreviation, and then sets the fields
 * of its own kind. Value kinds stay one text, counted at registration and split again on request.
 * One character test decides both the abbreviation and the white letters, so the two agree.
 */
#include "cmdline/option_table.h"

#include <algorithm>

#include "files/space_trim.h"
#include "platform/console.h"
#include "platform/locale.h"

namespace morvex {
namespace {

// True for capitals and also for characters without case, such as "-" and digits: "-SKip" shortens
// to "-SK" and "-Set16" to "-S16".
bool KeepsCase(char c) { return ToUpperChar(c) == c; }

// The entry a registration fills: a new one at the end, or a nameless last one
// taken afresh, so that nothing of an earlier registration (a handler, a flag)
// changes the kind of this one.
OptionSpec& NewEntry(OptionTable& table, std::string_view name, std::string_view description) {
  std::vector<OptionSpec>& entries = table.entries;
  // The first registration fills the blank entry a table starts with. Growing the vector can move
  // its entries, so the returned reference holds only until the next registration.
  if (entries.empty() || !entries.back().name.empty()) entries.emplace_back();
  OptionSpec& entry = entries.back();
  entry = OptionSpec{};
  name = TrimSpaces(name);
  entry.name = std::string(name);
  entry.description = std::string(description);
  std::string abbreviation;
  for (char c : name) {
    if (KeepsCase(c)) abbreviation += c;
  }
  entry.abbreviation = std::string(TrimSpaces(abbreviation));
  return entry;
}

}  // namespace

void AddHelpOption(OptionTable& table, std::string_view name, std::string_view description) {
  // The reset entry already has the kind kHelp.
  NewEntry(table, name, description);
}

void AddSwitchOption(OptionTable& table, std::string_view name, std::uint32_t* switchTarget, std::uint32_t mask,
                     std::string_view description) {
  OptionSpec& entry = NewEntry(table, name, description);
  entry.kind = OptionKind::kSwitch;
  entry.switchTarget = switchTarget;
  entry.switchMask = mask;
}

void AddValueOption(OptionTable& table, std::string_view name, OptionHandler handler, std::string_view valueKinds,
                    std::string_view description) {
  OptionSpec& entry = NewEntry(table, name, description);
  valueKinds = TrimSpaces(valueKinds);
  entry.kind = OptionKind::kValue;
  entry.handler = handler;
  entry.valueKinds = std::string(valueKinds);
  // "A:x B:y" has one space and so two words. The text is trimmed first because an outer space
  // would count as another word.
  entry.valueCount = static_cast<std::int32_t>(std::count(valueKinds.begin(), valueKinds.end(), ' ')) + 1;
}

std::vector<ValueKind> SplitValueKinds(const OptionSpec& entry) {
  const std::string words = entry.valueKinds + ' ';
  std::vector<ValueKind> kinds;
  size_t at = 0;
  for (std::int32_t i = 0; i < entry.valueCount; ++i) {
    // The added space ends the last word. Should the count exceed the words, the limit turns "not
    // found" into the end of the text, and the extra pairs come out empty.
    const size_t space = std::min(words.find(' ', at), words.size());
    const std::string_view word = TrimSpaces(std::string_view(words).substr(at, space - at));
    at = std::min(space + 1, words.size());

    const size_t colon = word.find(':');
    if (colon == std::string_view::npos) {
      kinds.emplace_back(ToUpper(word), std::string());
    } else {
      // "VAL:Threshold" gives "VAL" and "Threshold"; further colons stay in the label.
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
  if (entry.kind != OptionKind::kValue) return;
  console.SetColor(kColorDarkGrey);
  for (const ValueKind& kind : SplitValueKinds(entry)) {
    console.Write(" <");
    console.Write(kind.second);
    console.Write(">");
  }
}

}  // namespace morvex

/*
 * Parses control group limits by taking blank-separated words off the front of the text and
 * accepting only those that are whole numbers. Each parser then asks for one word more, which must
 * be empty.
 */
#include "platform/control_group_limits.h"

#include <algorithm>
#include <charconv>

namespace morvex {
namespace {

std::string_view Word(std::string_view& text) {
  const std::size_t start = text.find_first_not_of(" \t\n");
  // Leaves `text` empty too, so further calls keep giving an empty word, which NumberOf refuses.
  if (start == std::string_view::npos) return text = {};
  text.remove_prefix(start);
  const std::size_t end = std::min(text.find_first_of(" \t\n"), text.size());
  const std::string_view word = text.substr(0, end);
  text.remove_prefix(end);
  return word;
}

template <typename Number>
std::optional<Number> NumberOf(std::string_view word) {
  Number value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The number must fill the word: "max", "12k" and a value out of range all give none.
  if (word.empty() || error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<unsigned> ProcessorsOfCpuLimit(std::string_view text) {
  const auto quota = NumberOf<std::int64_t>(Word(text));
  const auto period = NumberOf<std::int64_t>(Word(text));
  if (!quota || !period || *quota <= 0 || *period <= 0 || !Word(text).empty()) return std::nullopt;
  // Rounds up: "150000 100000" gives 249999 / 100000 = 2.
  const std::int64_t processors = (*quota + *period - 1) / *period;
  // The cap of 65536 keeps the cast in range.
  return static_cast<unsigned>(std::min<std::int64_t>(processors, 1 << 16));
}

std::optional<std::uint64_t> BytesOfMemoryLimit(std::string_view text) {
  const auto bytes = NumberOf<std::uint64_t>(Word(text));
  if (!bytes || !Word(text).empty()) return std::nullopt;
  return bytes;
}

}  // namespace morvex

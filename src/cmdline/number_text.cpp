#include "cmdline/number_text.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace morvex {
namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 36;
}

// Digits of `base` up to the first other character, as a 64-bit integer that wraps
// like the integer it stands for.
double ReadBasedInteger(std::string_view digits, int base) {
  std::uint64_t value = 0;
  for (char c : digits) {
    const int digit = DigitValue(c);
    if (digit >= base) break;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
  }
  return static_cast<double>(static_cast<std::int64_t>(value));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t SkipDigits(std::string_view text, size_t at) {
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at;
}

// Length of the leading decimal number of `text` (sign, digits, fraction, exponent
// with "e" or "E"), 0 when there is none.
size_t DecimalLength(std::string_view text) {
  size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  const size_t integerEnd = SkipDigits(text, at);
  size_t end = integerEnd;
  if (end < text.size() && text[end] == '.') {
    const size_t fractionEnd = SkipDigits(text, end + 1);
    if (integerEnd > at || fractionEnd > end + 1) end = fractionEnd;
  }
  if (end == at) return 0;

  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    size_t exponent = end + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    const size_t exponentEnd = SkipDigits(text, exponent);
    if (exponentEnd > exponent) end = exponentEnd;
  }
  return end;
}

}  // namespace

double TextToNumber(std::string_view text) {
  const size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return 0;
  text.remove_prefix(start);

  if (text.size() >= 2 && text[0] == '&') {
    switch (text[1]) {
      case 'H':
      case 'h': return ReadBasedInteger(text.substr(2), 16);
      case 'B':
      case 'b': return ReadBasedInteger(text.substr(2), 2);
      case 'O':
      case 'o': return ReadBasedInteger(text.substr(2), 8);
      default: return ReadBasedInteger(text.substr(1), 8);
    }
  }

  std::string decimal(text);
  for (char& c : decimal) {
    if (c == 'D') c = 'E';
    if (c == 'd') c = 'e';
  }
  // Only the prefix that fits the grammar reaches the standard conversion, so it
  // never sees "0x", "inf" or "nan"; it expects the locale's decimal point.
  decimal.resize(DecimalLength(decimal));
  if (decimal.empty()) return 0;
  const std::string_view point = std::localeconv()->decimal_point;
  if (const size_t dot = decimal.find('.'); dot != std::string::npos) decimal.replace(dot, 1, point);
  return std::strtod(decimal.c_str(), nullptr);
}

std::string NumberToText(double number) {
  // Locale-free, unlike printf: the kind texts of the options must read the same
  // in every locale.
  char buffer[64];
  char* end = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 16).ptr;
  return std::string(buffer, end);
}

std::int32_t RoundToInt32(double number) {
  if (std::isnan(number)) return 0;
  constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
  constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
  if (number <= kLowest) return std::numeric_limits<std::int32_t>::min();
  if (number >= kHighest) return std::numeric_limits<std::int32_t>::max();
  // Under the default rounding mode nearbyint takes halves to the even neighbour.
  return static_cast<std::int32_t>(std::nearbyint(number));
}

}  // namespace morvex

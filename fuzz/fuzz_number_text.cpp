// TextToNumber and NumberToText over arbitrary texts and bit patterns.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "cmdline/number_text.h"

namespace {

// The significant digits of a number text: no sign, point, exponent or leading zero.
std::string Digits(std::string_view text) {
  std::string digits;
  for (char c : text.substr(0, text.find('e'))) {
    if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) digits.push_back(c);
  }
  return digits;
}

// A number written by NumberToText reads back as a number that is written the
// same way, or option kinds would change between switch and value. Sixteen
// digits allow two exceptions. A number just above a power of ten is written as
// that power, which reads back as the number just below it, written with sixteen
// nines. And the numbers next to the largest one are rounded up past it, so
// their text reads as infinity.
void CheckRoundTrip(double number) {
  if (!std::isfinite(number)) return;
  const std::string text = morvex::NumberToText(number);
  const double back = morvex::TextToNumber(text);
  if (std::isinf(back)) {
    if (text != "1.797693134862316e+308" && text != "-1.797693134862316e+308") std::abort();
    return;
  }
  const std::string again = morvex::NumberToText(back);
  if (again == text) return;
  if (Digits(text) != "1" || Digits(again) != std::string(16, '9')) std::abort();
  if (text.starts_with('-') != again.starts_with('-')) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const double read = morvex::TextToNumber(text);
  CheckRoundTrip(read);
  const std::int32_t rounded = morvex::RoundToInt32(read);
  if (std::isfinite(read) && std::fabs(read - rounded) > 0.5 && std::fabs(read) < 2147483647.0) std::abort();

  // Hexadecimal is written "&H", never "0x": the number is the leading 0.
  std::string hex = "0x";
  hex.append(text);
  if (morvex::TextToNumber(hex) != 0) std::abort();

  if (size >= sizeof(double)) {
    double bits = 0;
    std::memcpy(&bits, data, sizeof bits);
    CheckRoundTrip(bits);
    morvex::RoundToInt32(bits);
  }
  return 0;
}

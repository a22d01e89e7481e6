#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morvex {

// The numeric value of a text: leading spaces skipped, then either "&H", "&B", "&O"
// or "&" and the digits of that base, or a decimal number (sign, digits, fraction,
// exponent, with D read as E). Whatever follows the number is ignored; a text
// without one reads as 0.
double TextToNumber(std::string_view text);

// General notation with up to 16 significant digits: 64 gives "64", 0.5 "0.5".
std::string NumberToText(double number);

// Nearest integer, halves to the even neighbour, held to the 32-bit range.
std::int32_t RoundToInt32(double number);

}  // namespace morvex

/*
 * Takes up the environment's locale and changes case one byte at a time.
 */
#include "platform/locale.h"

#include <cctype>
#include <clocale>

namespace morvex {

void SelectUserLocale() { std::setlocale(LC_ALL, ""); }

char ToUpperChar(char c) {
  // ASCII letters bypass the locale, so 'i' gives 'I' under Turkish rules too.
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  // Without the cast, a byte above 127 could reach toupper as an invalid negative value.
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

char ToLowerChar(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

}  // namespace morvex

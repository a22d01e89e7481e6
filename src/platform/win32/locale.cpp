#include "platform/locale.h"

#include <clocale>

namespace morvex {

void SelectUserLocale() { std::setlocale(LC_ALL, ""); }

// Text is UTF-8 inside the program, but the user's locale here is a code page:
// casing its bytes would break multi-byte characters. So only A to Z and a to z
// change case, as under a UTF-8 locale on POSIX.
char ToUpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

char ToLowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace morvex

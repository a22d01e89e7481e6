/*
 * Changes case in a copy, byte by byte through ToUpperChar and ToLowerChar, so the length stays
 * the same.
 */
#include "platform/locale.h"

namespace morvex {

std::string ToUpper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = ToUpperChar(c);
  return result;
}

std::string ToLower(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = ToLowerChar(c);
  return result;
}

}  // namespace morvex

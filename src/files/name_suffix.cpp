#include "files/name_suffix.h"

#include "platform/locale.h"

namespace morvex {

bool EndsWithCaseBlind(std::string_view name, std::string_view suffix) {
  return name.size() >= suffix.size() && ToLower(name.substr(name.size() - suffix.size())) == ToLower(suffix);
}

}  // namespace morvex

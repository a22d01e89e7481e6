/*
 * Decides by a text search whether a file name has a listed extension.
 */
#include "files/image_extension.h"

#include <string>

#include "platform/locale.h"

namespace morvex {

bool HasImageExtension(std::string_view name, std::string_view filter) {
  const size_t dot = name.find_last_of('.');
  const std::string_view extension = dot == std::string_view::npos ? name : name.substr(dot + 1);
  // The stars force a whole match: "a.JP" becomes "*jp*", which "*jpg*" does not contain.
  std::string needle = "*";
  needle.append(ToLower(extension)).append("*");
  return filter.find(needle) != std::string_view::npos;
}

}  // namespace morvex

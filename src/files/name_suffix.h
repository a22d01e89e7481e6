#pragma once

#include <string>
#include <string_view>

namespace morvex {

// True when `name` ends in `suffix`, letters compared without regard to case.
bool EndsWithCaseBlind(std::string_view name, std::string_view suffix);

// True when the two are equal with A to Z and a to z taken as the same, and
// every other byte exact: the same answer under every locale and on every system.
bool EqualsAsciiCaseBlind(std::string_view a, std::string_view b);

// The path with its last extension replaced by `extension` (given without its
// dot): "a/wall.final.png" gives "a/wall.final.<extension>". A file name
// without a dot keeps its whole name, since a dot in a folder name is no
// extension: "a.b/png" gives "a.b/png.<extension>".
std::string ReplaceExtension(std::string_view path, std::string_view extension);

}  // namespace morvex

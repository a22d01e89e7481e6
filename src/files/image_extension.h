#pragma once

#include <string_view>

namespace morvex {

// The image types the run lists, each enclosed in "*".
constexpr std::string_view kImageExtensionFilter = "*tga*bmp*gif*pcx*png*jpg*jpeg*";

// True when the name's extension (after its last ".", or the whole name without
// one), lower-cased and enclosed in "*", occurs in `filter`.
bool HasImageExtension(std::string_view name, std::string_view filter);

}  // namespace morvex

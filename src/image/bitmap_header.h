#pragma once

#include <cstddef>

namespace morvex {

// The file header; the info header follows it, beginning with its own size.
constexpr std::size_t kBitmapFileHeaderSize = 14;

}  // namespace morvex

#pragma once

#include <cstdint>
#include <span>

namespace morvex {

constexpr std::size_t kTargaHeaderSize = 18;

// Whether a TGA file of `fileLength` bytes whose first bytes are `header` has
// room for where its pixels begin: after the header, the image ID and the colour
// map. The image library mishandles a file that ends before that point.
bool TargaPixelsStartInFile(std::span<const std::uint8_t> header, std::int64_t fileLength);

}  // namespace morvex

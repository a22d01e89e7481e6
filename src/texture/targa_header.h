#pragma once

#include <cstdint>
#include <span>

namespace morvex {

constexpr std::size_t kTargaHeaderSize = 18;

// Whether a TGA file of `fileLength` bytes whose first bytes are `header` holds
// what its header promises: the image ID and the colour map, and for an
// uncompressed image every pixel. The image library mishandles a file that ends
// early: it returns freed bitmaps and reads on through the missing rows.
bool TargaFileIsWhole(std::span<const std::uint8_t> header, std::int64_t fileLength);

}  // namespace morvex
